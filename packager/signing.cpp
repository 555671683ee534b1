// The signing command: "{}" replaced by the package's path, run by the shell.
#include "packager/signing.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <system_error>
#else
#include <sys/wait.h>
#endif

namespace packager {

namespace {

#ifdef _WIN32
// cmd expands each %NAME% of a line once, before it reads quotes and
// operators: the path, given as this variable in double quotes, reaches
// the signing tool exactly, with a % or & of its own left as it is.
const char PATH_VARIABLE[] = "SAVERPACK_SIGN_FILE";

std::wstring wideText(const std::string &text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string systemMessage(DWORD code) {
    std::string text = std::system_category().message(static_cast<int>(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The system folder's cmd.exe, which the line is given to as the maker
// wrote it: /s /c "<line>" takes off only the quotes put around it, so a
// quoted program path at its start stays quoted; /d runs no AutoRun
// command first, /v:off expands no !NAME! in the path.
std::wstring commandProcessor() {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return L"cmd.exe";
    return std::wstring(folder, length) + L"\\cmd.exe";
}
#else
std::string quotedForShell(const std::string &text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
#endif

} // namespace

std::string signingCommandFor(const std::string &command, const std::filesystem::path &path) {
#ifdef _WIN32
    (void)path; // given to cmd by PATH_VARIABLE
    const std::string quoted = std::string("\"%") + PATH_VARIABLE + "%\"";
#else
    const std::string quoted = quotedForShell(path.u8string());
#endif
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
    const std::wstring processor = commandProcessor();
    std::wstring commandLine = L"\"" + processor + L"\" /d /v:off /s /c \"" + wideText(line) + L"\"";
    const std::wstring variable = wideText(PATH_VARIABLE);
    if (!SetEnvironmentVariableW(variable.c_str(), path.c_str())) {
        *error = "its file's path could not be given to it: " + systemMessage(GetLastError());
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Handles inherited: the command's output goes where saverpack's goes.
    BOOL started = CreateProcessW(processor.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    DWORD startError = GetLastError();
    SetEnvironmentVariableW(variable.c_str(), nullptr); // only the command needs it
    if (!started) {
        *error = "cmd.exe could not be started for it: " + systemMessage(startError);
        return false;
    }
    DWORD status = 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (status == 9009) {
        *error = "cmd could not find its program (status 9009)";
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
