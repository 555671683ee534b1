// Writing and reading installer packages: a copy of the installer with the
// kind tag and payload offset written into its DOS stub, then the 255-byte
// name field (the display name, its NUL, the package details if any, zero
// fill and, in its last 16 bytes, the integrity record) and the payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/container.h"
#include "core/integrity_record.h"

namespace packager {

using Bytes = std::vector<unsigned char>;

// The tags of the two kinds saverpack packs, as the core's table has them.
inline constexpr std::string_view SCREEN_SAVER_TAG{kindTag(PackageKind::ScreenSaver), KIND_TAG_SIZE};
inline constexpr std::string_view MODULE_TAG{kindTag(PackageKind::Module), KIND_TAG_SIZE};

// A kind's tag as text ("SCR", "RMS", ...), for a kind other than Unknown.
inline std::string tagText(PackageKind kind) {
    return std::string(kindTag(kind), KIND_TAG_SIZE);
}

// The package's details as saverpack takes them: who made it and which
// version it is, for the system's list of installed programs. Both empty:
// none, and the name field holds zero fill after the name, as before.
struct Details {
    std::string publisher; // UTF-8
    std::string version;   // "1.2.3"
    bool empty() const { return publisher.empty() && version.empty(); }
};

// The bytes the details take after the display name's NUL: the publisher,
// its NUL, the version and its NUL (an empty one's NUL too); 0 for none.
std::size_t detailsFieldSize(const Details &details);

// The integrity record of a payload: its length and CRC-32C.
IntegrityRecord integrityRecordOf(const Bytes &payload);

// The package saverpack writes: the installer's bytes with `tag` (3 bytes,
// written as given) at 84 and the installer's length as the payload offset
// at 90, then the name field with `name`, the details and the payload's
// integrity record, then the payload. `name` and the details must fit
// bytes 0-238 together, as saverpack allows. A name longer than
// RECORDED_NAME_LIMIT (238) can only be held by an older package, so for
// 239-254 bytes this gives buildOlderPackage's bytes, without the details:
// the installer's tests of over-long names stay possible.
Bytes buildPackage(const Bytes &installer, std::string_view tag, std::string_view name, const Bytes &payload,
                   const Details &details = {});

// A package as saverpack wrote it before the integrity record: the same,
// but the name field is the name and zero fill only (`name` at most 254
// bytes). For tests that older packages are still read as before.
Bytes buildOlderPackage(const Bytes &installer, std::string_view tag, std::string_view name, const Bytes &payload);

// The unsigned little-endian number of `size` bytes (at most 4) at `at`;
// the bytes must be there.
inline std::uint32_t readLittleEndian(const Bytes &bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Writes the tag and payload offset into a copy of the installer's first 94
// bytes, in place. The image must be at least 94 bytes.
void writeContainerHeader(unsigned char *image, std::string_view tag, std::uint32_t payloadOffset);

// The 255-byte name field of an older package, and the one saverpack writes
// before the payload's record is known: `name` (at most 254 bytes), then
// zero fill.
Bytes nameField(std::string_view name);

// The 255-byte name field with the integrity record: `name`, its NUL, the
// details (the publisher, its NUL, the version, its NUL) unless they are
// empty, zero fill, and the record in bytes 239-254. Texts that do not fit
// bytes 0-238 together are cut so that byte 238 stays zero and the record
// keeps its bytes.
Bytes nameField(std::string_view name, const IntegrityRecord &record, const Details &details = {});

struct PackageInfo {
    PackageKind kind;
    std::string tag;  // the kind's tag: "SCR", "MOD", or a remover's
    std::string name; // the display name as stored: UTF-8, or in an
                      // older package a Windows code page
    std::uint32_t payloadOffset;
    std::uint64_t payloadSize;
    bool hasIntegrityRecord;       // the record's length is then payloadSize, and
    std::uint32_t payloadChecksum; // its CRC-32C the payload's
    Details details;               // with the record only; empty for none
};

// Reads a package's header and name back, with the installer's checks and,
// with the record, the payload's checksum. On failure gives no value and
// says why in *reason.
std::optional<PackageInfo> readPackage(const Bytes &package, std::string *reason);

// Reads a whole file; false when it cannot be read.
bool readFile(const std::string &path, Bytes *bytes);

// Writes a whole file; false when it cannot be written.
bool writeFile(const std::string &path, const Bytes &bytes);

} // namespace packager
