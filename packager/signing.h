// Running the maker's signing command on a finished package, before it takes
// the output's name.
#pragma once

#include <filesystem>
#include <string>

namespace packager {

// The command with each "{}" replaced by what gives the shell that runs it
// `path` exactly: on POSIX systems the path in single quotes for sh; on
// Windows "%SAVERPACK_SIGN_FILE%", with its double quotes, which cmd
// expands once to the path that runSigningCommand puts in that variable
// (written into the line, a %OS% in the path would be expanded).
std::string signingCommandFor(const std::string &command, const std::filesystem::path &path);

// Runs the command through the shell (sh -c; on Windows cmd /d /v:off /s
// /c "<line>", which keeps the line's own quotes), its output going where
// saverpack's goes. False with *error (the rest of a sentence) when it
// could not be started or did not exit with status 0.
bool runSigningCommand(const std::string &command, const std::filesystem::path &path, std::string *error);

} // namespace packager
