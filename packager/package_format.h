// Writing and reading installer packages: a copy of the installer with the
// kind tag and payload offset written into its DOS stub, then the 255-byte
// name field and the payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packager {

using Bytes = std::vector<unsigned char>;

inline constexpr std::string_view SCREEN_SAVER_TAG = "SCR";
inline constexpr std::string_view MODULE_TAG = "MOD";

// The installer's bytes with `tag` (3 bytes, written as given) at 84 and the
// installer's length as the payload offset at 90, then `name` padded with
// NULs to 255 bytes, then the payload. `name` must be at most 254 bytes.
Bytes buildPackage(const Bytes &installer, std::string_view tag, std::string_view name,
                   const Bytes &payload);

// Writes the tag and payload offset into a copy of the installer's first 94
// bytes, in place. The image must be at least 94 bytes.
void writeContainerHeader(unsigned char *image, std::string_view tag, std::uint32_t payloadOffset);

// The 255-byte name field for `name` (at most 254 bytes).
Bytes nameField(std::string_view name);

struct PackageInfo {
    std::string tag;          // "SCR" or "MOD"
    std::string name;         // the display name, in the package's code page
    std::uint32_t payloadOffset;
    std::uint64_t payloadSize;
};

// Reads a package's header and name back. On failure gives no value and
// says why in *reason.
std::optional<PackageInfo> readPackage(const Bytes &package, std::string *reason);

// Reads a whole file; false when it cannot be read.
bool readFile(const std::string &path, Bytes *bytes);

// Writes a whole file; false when it cannot be written.
bool writeFile(const std::string &path, const Bytes &bytes);

} // namespace packager
