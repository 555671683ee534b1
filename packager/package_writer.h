// Making a package on disk: the checks on its inputs, then a streaming
// write through a temporary file that replaces the output in one step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/display_name.h"
#include "core/integrity_record.h"

namespace packager {

// A package must be shorter than 2 GiB: the installer holds its own length
// as a signed 32-bit count.
inline constexpr std::uint64_t PACKAGE_SIZE_LIMIT = std::uint64_t(1) << 31;

// Longest display name, in bytes of its UTF-8: the name and its NUL must
// leave the name field's last 16 bytes to the integrity record.
inline constexpr std::size_t DISPLAY_NAME_LIMIT = RECORDED_NAME_LIMIT;

// The installer's own check of a display name (the core's findNameProblem),
// with the reason as the rest of a sentence that follows the quoted name
// ("has '|' at byte 4: ..."). Gives NameProblem::None, and *why empty,
// for a name the installer takes. A NUL inside the name counts as the
// control character it is.
NameProblem explainNameProblem(std::string_view name, std::string *why);

// Checks that the installer will take a display name, which saverpack
// stores as UTF-8, exactly as given: a plain file name (explainNameProblem)
// of at most DISPLAY_NAME_LIMIT bytes. On failure *error is a sentence
// about the name ("the display name ... ").
bool checkDisplayName(std::string_view name, std::string *error);

// Why a package of an installer and a payload of these sizes cannot be
// made, or empty when it can.
std::string packageSizeProblem(std::uint64_t installerSize, std::uint64_t payloadSize);

struct PackageRequest {
    std::string_view tag;       // "SCR" or "MOD"
    std::string name;           // UTF-8, as checkDisplayName takes it
    std::filesystem::path installer;
    std::filesystem::path payload;
    std::filesystem::path output;
};

// Writes the package (a screen saver's payload must be a Windows program,
// and the output must not be "-"): the installer with the tag and payload offset in its
// DOS stub, the name field with the payload's integrity record, then the
// payload, copied in chunks so that memory stays small whatever the
// payload's size, and checksummed as it is copied. Checks every input before
// writing a byte; writes into a new file beside the output and puts it in
// the output's place only when all is written. Returns false with *error on
// any failure; the output and its folder are then as they were. The new file
// is flushed to the disk before it takes the output's name, and keeps the
// mode of an output it replaces. On success *payloadSize (when given) is the
// payload's size as packed.
bool writePackage(const PackageRequest &request, std::string *error, std::uint64_t *payloadSize = nullptr);

} // namespace packager
