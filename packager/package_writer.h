// Making a package on disk: the checks on its inputs, then a streaming
// write through a temporary file that replaces the output in one step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <vector>

#include "core/integrity_record.h"
#include "packager/package_format.h"

namespace packager {

// A package must be shorter than 2 GiB: the installer holds its own length
// as a signed 32-bit count.
inline constexpr std::uint64_t PACKAGE_SIZE_LIMIT = std::uint64_t(1) << 31;

// Why a package of an installer and a payload of these sizes cannot be
// made, or empty when it can.
std::string packageSizeProblem(std::uint64_t installerSize, std::uint64_t payloadSize);

struct PackageRequest {
    std::string_view tag; // "SCR" or "MOD"
    std::string name;     // UTF-8, as checkDisplayName takes it
    Details details;      // as checkDetails takes them; empty: none
    std::filesystem::path installer;
    std::filesystem::path payload;
    std::filesystem::path output;
    bool force = false;      // replace an output that is signed
    std::string signCommand; // run on the package before it is put in
                             // place, "{}" for its path; empty: none
};

struct PackageResult {
    std::uint64_t payloadSize = 0;     // as packed
    std::vector<std::string> warnings; // sentences, about inputs that pack
                                       // but may not work as meant
    std::uint64_t certificateSize = 0; // of the signature the signing
                                       // command left; 0 when unsigned
};

// Writes the package (a payload must be no package, a screen saver's must
// be a Windows program that is no DLL, an output that is signed is
// replaced only with `force`, and the output must not be "-"): the installer with the tag and payload offset in its
// DOS stub, the name field with the payload's integrity record, then the
// payload, copied in chunks so that memory stays small whatever the
// payload's size, and checksummed as it is copied. Checks every input before
// writing a byte; writes into a new file beside the output and puts it in
// the output's place only when all is written. Returns false with *error on
// any failure; the output and its folder are then as they were. The new file
// is flushed to the disk before it takes the output's name, and keeps the
// mode of an output it replaces. With a signing command, the command runs
// on that new file once it is whole and flushed, and the file must then
// still be a whole package with the same payload, or nothing takes the
// output's name. On success *result (when given) says what was packed.
bool writePackage(const PackageRequest &request, std::string *error, PackageResult *result = nullptr);

} // namespace packager
