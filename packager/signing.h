// Running the maker's signing command on a finished package, before it takes
// the output's name.
#pragma once

#include <filesystem>
#include <string>

namespace packager {

// The command with each "{}" replaced by `path`, quoted for the shell that
// runs it (sh on POSIX systems, cmd on Windows).
std::string signingCommandFor(const std::string &command, const std::filesystem::path &path);

// Runs the command through the shell, its output going where saverpack's
// goes. False with *error (the rest of a sentence) when it could not be
// started or did not exit with status 0.
bool runSigningCommand(const std::string &command, const std::filesystem::path &path, std::string *error);

} // namespace packager
