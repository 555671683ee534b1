// Stands in for the programs that the installer starts (the new screen
// saver, rundll32.exe, the player's host, the web browser): appends one
// line about how it was started to the log named by RECORDER_LOG, and ends.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

std::string environment(const char *name) {
    char value[1024];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return (length == 0 || length >= sizeof value) ? std::string() : std::string(value, length);
}

// Size of the file named by RECORDER_WATCH as this program starts, so that a
// test can tell whether a file was complete when it was handed over.
std::string watchedSize() {
    std::string path = environment("RECORDER_WATCH");
    if (path.empty())
        return "-";
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return "-1";
    return std::to_string((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// The process that started this one, so that a test can tell which run of
// the installer started what; 0 when it cannot be found.
DWORD parentProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == GetCurrentProcessId())
            parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

void appendLine(const std::string &log, const std::string &line) {
    // Two recorders may start at once: retry while the other one writes.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
            return;
        }
        Sleep(25);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string log = environment("RECORDER_LOG");
    if (log.empty())
        return 3;
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    char folder[MAX_PATH];
    DWORD folderLength = GetCurrentDirectoryA(MAX_PATH, folder);
    std::string line = "program=" + std::string(self, length) + "\tcommandLine=" + GetCommandLineA() +
                       "\tdirectory=" + std::string(folder, folderLength) + "\twatched=" + watchedSize() +
                       "\tparent=" + std::to_string(parentProcess()) + "\n";
    appendLine(log, line);
    return 0;
}
