// Reading a package file back for `saverpack inspect`, piece by piece, with
// the same checks the installer makes before it installs anything, and the
// payload's checksum, which the installer checks as it writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/certificate_table.h"
#include "core/container.h"
#include "packager/package_format.h"

namespace packager {

// What the PE header's security directory says about a package.
enum class Signature {
    None,         // the directory is empty: not signed
    AfterPayload, // a certificate table between the payload and the end of
                  // the file, which the payload leaves out
    InPayload,    // an older package whose directory names no table that
                  // ends the file after the name field: the installer reads
                  // the file to its end as payload
};

struct PackageSummary {
    PackageKind kind;
    std::string tag;             // the kind's tag: "SCR", "MOD", or a remover's
    std::string name;            // the display name as stored
    bool nameIsUtf8;             // false for an older package's name in a
                                 // Windows code page
    Details details;             // the publisher and version; empty for none
    std::uint32_t payloadOffset; // where the name field begins
    std::uint64_t payloadSize;   // what the installer writes
    std::string payloadSha256;   // lower-case hexadecimal
    std::uint32_t payloadCrc32c; // as computed from the payload

    // With the record, payloadSize is its length and payloadCrc32c its
    // checksum: inspectPackage fails on any difference.
    bool hasIntegrityRecord;
    std::uint32_t recordedCrc32c;

    Signature signature;
    std::uint64_t certificateOffset; // the security directory's entry
    std::uint64_t certificateSize;
    std::uint32_t paddingLength; // zero bytes between payload and table

    // The payload's own signature: the certificate table its PE headers
    // name, in offsets from the payload's first byte ({0, 0}: unsigned).
    bool payloadIsProgram; // "MZ" and "PE\0\0" where it points
    CertificateTable payloadCertificate;
};

// What a package of `kind` is, in the words `saverpack inspect` shows
// after its tag: "screen saver", "screen saver remover, for everyone", ...
std::string kindWords(PackageKind kind);

// Why the core's container reader found a package damaged (header.damage,
// with the file's size and its certificate table), as the rest of a
// sentence: "it is cut short: ...".
std::string damageText(const ContainerHeader &header, std::uint64_t size, const CertificateTable &table);

// Reads the package at `path`, streaming the payload through its checksums.
// Returns false with *error (a sentence that names the file) when it cannot
// be read, is no package (a bare installer), or is one that the installer
// would refuse as damaged: its name field (with the package details in
// it), a display name that is no plain file name, a file that does not end
// where the integrity record and the signature say, or a payload whose
// checksum differs from the record's. A name that is not UTF-8 is taken for
// an older package's, in a code page (nameIsUtf8 false), and judged by its
// ASCII characters only, as the installer of those packages judged it.
bool inspectPackage(const std::filesystem::path &path, PackageSummary *summary, std::string *error);

} // namespace packager
