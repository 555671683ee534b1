// Writing and reading installer packages: a copy of the installer with the
// kind tag and payload offset written into its DOS stub, then the 255-byte
// name field (the display name, its NUL, zero fill and, in its last 16
// bytes, the integrity record) and the payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/integrity_record.h"

namespace packager {

using Bytes = std::vector<unsigned char>;

inline constexpr std::string_view SCREEN_SAVER_TAG = "SCR";
inline constexpr std::string_view MODULE_TAG = "MOD";

// The integrity record of a payload: its length and CRC-32C.
IntegrityRecord integrityRecordOf(const Bytes &payload);

// The package saverpack writes: the installer's bytes with `tag` (3 bytes,
// written as given) at 84 and the installer's length as the payload offset
// at 90, then the name field with `name` and the payload's integrity
// record, then the payload. `name` must be at most RECORDED_NAME_LIMIT
// (238) bytes, as saverpack allows. A longer name can only be held by an
// older package, so for 239-254 bytes this gives buildOlderPackage's bytes:
// the installer's tests of over-long names stay possible.
Bytes buildPackage(const Bytes &installer, std::string_view tag, std::string_view name,
                   const Bytes &payload);

// A package as saverpack wrote it before the integrity record: the same,
// but the name field is the name and zero fill only (`name` at most 254
// bytes). For tests that older packages are still read as before.
Bytes buildOlderPackage(const Bytes &installer, std::string_view tag, std::string_view name,
                        const Bytes &payload);

// Writes the tag and payload offset into a copy of the installer's first 94
// bytes, in place. The image must be at least 94 bytes.
void writeContainerHeader(unsigned char *image, std::string_view tag, std::uint32_t payloadOffset);

// The 255-byte name field of an older package, and the one saverpack writes
// before the payload's record is known: `name` (at most 254 bytes), then
// zero fill.
Bytes nameField(std::string_view name);

// The 255-byte name field with the integrity record: `name` (at most 238
// bytes), zero fill, and the record in bytes 239-254.
Bytes nameField(std::string_view name, const IntegrityRecord &record);

struct PackageInfo {
    std::string tag;          // "SCR" or "MOD"
    std::string name;         // the display name as stored: UTF-8, or in an
                              // older package a Windows code page
    std::uint32_t payloadOffset;
    std::uint64_t payloadSize;
    bool hasIntegrityRecord;  // the record's length is then payloadSize, and
    std::uint32_t payloadChecksum; // its CRC-32C the payload's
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
