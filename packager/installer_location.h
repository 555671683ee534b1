// Where saverpack finds installer.exe when it is not told: the one built or
// installed with it.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace packager {

// The places to look, in order: installer.exe in the executable's own
// folder, then ../share/saverpack/installer.exe from that folder (the
// install layout), then `buildInstaller` (the build tree's installer.exe,
// when one was compiled in: not empty).
std::vector<std::filesystem::path> installerCandidates(const std::filesystem::path &executable,
                                                       const std::filesystem::path &buildInstaller);

// The running program's own file; `argv0` serves where the system cannot
// say. Empty when neither tells.
std::filesystem::path ownExecutable(std::string_view argv0);

} // namespace packager
