// The signing command: "{}" replaced by the package's path, run by the shell.
#include "packager/signing.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace packager {

namespace {

std::string quotedForShell(const std::string &text) {
#ifdef _WIN32
    // cmd and the programs it starts take a double-quoted argument whole; a
    // Windows path holds no double quote.
    return "\"" + text + "\"";
#else
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
#endif
}

} // namespace

std::string signingCommandFor(const std::string &command, const std::filesystem::path &path) {
    const std::string quoted = quotedForShell(path.u8string());
    std::string out;
    for (std::size_t at = 0; at < command.size();) {
        if (command.compare(at, 2, "{}") == 0) {
            out += quoted;
            at += 2;
        } else {
            out += command[at++];
        }
    }
    return out;
}

bool runSigningCommand(const std::string &command, const std::filesystem::path &path, std::string *error) {
    std::string line = signingCommandFor(command, path);
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef _WIN32
    int size = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wide.data(), size);
    int status = _wsystem(wide.c_str());
    if (status == -1) {
        *error = "it could not be started";
        return false;
    }
    if (status != 0) {
        *error = "it ended with status " + std::to_string(status);
        return false;
    }
    return true;
#else
    int status = std::system(line.c_str());
    if (status == -1) {
        *error = "no shell could be started for it";
        return false;
    }
    if (WIFSIGNALED(status)) {
        *error = "it was ended by signal " + std::to_string(WTERMSIG(status));
        return false;
    }
    if (WEXITSTATUS(status) == 127) {
        *error = "the shell could not find its program (status 127)";
        return false;
    }
    if (WEXITSTATUS(status) != 0) {
        *error = "it ended with status " + std::to_string(WEXITSTATUS(status));
        return false;
    }
    return true;
#endif
}

} // namespace packager
