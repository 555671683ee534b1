// The installer's work done by the shortest route, for the benchmark to
// time against: the bare "INSTALL" dialog, and once Install is pressed,
//   CopyFileA of the payload to <Windows folder>\<name>.scr, then open it and
//   FlushFileBuffers, the same ShellExecuteA "open" request on
//   <Windows folder>\rundll32.exe with "desk.cpl,InstallScreenSaver <path>",
//   and CreateProcessA of the saver with "<path> xxx xxx".
//
//   baseline.exe PAYLOAD NAME
//
// Exit status: 0 when the saver was started, 1 when Exit was pressed, 2 when
// a step failed.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

static INT_PTR CALLBACK endOnButton(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The two arguments, each possibly in double quotes.
static bool arguments(std::string *payload, std::string *name) {
    std::string line = GetCommandLineA();
    std::string parts[3];
    size_t at = 0;
    for (std::string &part : parts) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at < line.size() && line[at] == '"') {
            size_t end = line.find('"', at + 1);
            if (end == std::string::npos)
                return false;
            part = line.substr(at + 1, end - at - 1);
            at = end + 1;
        } else {
            size_t end = line.find(' ', at);
            part = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? line.size() : end;
        }
    }
    *payload = parts[1];
    *name = parts[2];
    return !payload->empty();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string payload, name;
    if (!arguments(&payload, &name))
        return 2;
    if (DialogBoxParamA(GetModuleHandleA(nullptr), "INSTALL", nullptr, endOnButton, 0) != IDOK)
        return 1;

    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    std::string windows(folder, length);
    std::string target = windows + "\\" + name + ".scr";

    if (!CopyFileA(payload.c_str(), target.c_str(), FALSE))
        return 2;
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    BOOL flushed = FlushFileBuffers(file);
    CloseHandle(file);
    if (!flushed)
        return 2;

    // As the installer does: COM first, for shell handlers that are COM
    // objects; the shell's answer is not looked at.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::string launcher = windows + "\\rundll32.exe";
    std::string request = "desk.cpl,InstallScreenSaver " + target;
    ShellExecuteA(nullptr, "open", launcher.c_str(), request.c_str(), nullptr, SW_SHOW);

    std::string commandLine = target + " xxx xxx";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(target.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 2;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
