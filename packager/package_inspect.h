// Reading a package file back for `saverpack inspect`, piece by piece, with
// the same checks the installer makes before it installs anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace packager {

struct PackageSummary {
    std::string tag;             // "SCR" or "MOD"
    std::string name;            // the display name, in the package's code page
    std::uint32_t payloadOffset; // where the name field begins
    std::uint64_t payloadSize;
    std::string payloadSha256;   // lower-case hexadecimal
};

// Reads the package at `path`. Returns false with *error (a sentence that
// names the file) when it cannot be read, is no package (a bare installer),
// or is one that the installer would refuse as damaged.
bool inspectPackage(const std::filesystem::path &path, PackageSummary *summary, std::string *error);

} // namespace packager
