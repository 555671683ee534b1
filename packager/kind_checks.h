// The checks of a payload that depend on what a package installs: a screen
// saver goes into the Windows folder as <name>.scr and is started as a
// program, so it must be one (not a DLL); neither kind may be a package
// itself, which installed would open its own dialog each time it is run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "packager/package_format.h"

namespace packager {

// What the start of a file (`head`: its first 64 KiB, or all of a smaller
// file) says about it as a payload.
struct PayloadFacts {
    std::string notProgram;    // why it is not a Windows program, as the rest
                               // of a sentence; empty when it is one
    std::string packageTag;    // "SCR" or "MOD" when its DOS stub carries a
                               // kind tag
    std::uint64_t nameFieldAt; // where a package's name field would begin:
                               // the offset at bytes 90-93 (0 when too short)
    bool isDll = false;        // IMAGE_FILE_DLL in its file header
    std::uint16_t machine = 0; // its file header's machine type
};
PayloadFacts payloadFacts(const Bytes &head);

// Why a file with these facts cannot be the payload of a package of kind
// `tag`, as a sentence about `shownPayload` that ends in the fix; empty
// when it can. `carriesIntegrityMark` says whether the file holds a
// package's integrity mark where its name field would be (a package whose
// kind tag is not one this saverpack knows).
std::string payloadProblem(std::string_view tag, const PayloadFacts &facts, bool carriesIntegrityMark,
                           const std::string &shownPayload);

// A warning about a payload that packs but may not run everywhere: a screen
// saver built for a machine type other than x64 or x86. Empty otherwise.
std::string payloadWarning(std::string_view tag, const PayloadFacts &facts, const std::string &shownPayload);

// The machine type's usual name ("ARM64"), or its number in hexadecimal.
std::string machineName(std::uint16_t machine);

} // namespace packager
