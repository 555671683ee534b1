// Drives the installer's windows from a test, as a user would.
#include "tests/tools/ui_driver.h"

#include <cstdio>

namespace uidriver {

Process start(const std::string &commandLine, const std::string &directory) {
    return startProgram(std::string(), commandLine, directory);
}

// Every program a test starts, and every program those start, is in this
// job, which ends them all when the test program ends: a test that stops
// at a failed check leaves no dialog open (whose process would keep the
// test runner's pipes, and the whole run, waiting).
static bool inJob = true;

void letStartedProgramsOutlive() {
    inJob = false;
}

static HANDLE testJob() {
    if (!inJob)
        return nullptr;
    static HANDLE job = [] {
        HANDLE created = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (created != nullptr)
            SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return created;
    }();
    return job;
}

Process startProgram(const std::string &application, const std::string &commandLine, const std::string &directory) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string line = commandLine; // CreateProcess may write into it
    Process process;
    if (!CreateProcessA(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED, nullptr, directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
        process.startError = GetLastError();
        return process;
    }
    // In the job before it runs, so that what it starts is in it too.
    if (testJob() != nullptr)
        AssignProcessToJobObject(testJob(), info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    process.handle = info.hProcess;
    process.id = info.dwProcessId;
    return process;
}

Process startAsExplorer(const std::string &path) {
    std::string folder = path.substr(0, path.find_last_of("\\/"));
    return start("\"" + path + "\"", folder);
}

namespace {

struct Search {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM parameter) {
    auto *search = reinterpret_cast<Search *>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window))
        search->windows.push_back(window);
    return TRUE;
}

bool isDialog(HWND window) {
    char name[32];
    return GetClassNameA(window, name, sizeof name) > 0 && std::string(name) == "#32770";
}

} // namespace

std::vector<HWND> windowsOf(const Process &process) {
    Search search{process.id, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

HWND waitForDialog(const Process &process, DWORD timeoutMs) {
    return waitForNextDialog(process, nullptr, timeoutMs);
}

HWND waitForNextDialog(const Process &process, HWND previous, DWORD timeoutMs) {
    DWORD started = GetTickCount();
    for (;;) {
        for (HWND window : windowsOf(process))
            if (isDialog(window) && window != previous) {
                // Let the dialog finish WM_INITDIALOG and its first paint.
                Sleep(150);
                return window;
            }
        if (WaitForSingleObject(process.handle, 20) == WAIT_OBJECT_0)
            return nullptr;
        if (GetTickCount() - started > timeoutMs)
            return nullptr;
    }
}

std::string windowText(HWND window) {
    char text[1024];
    // WM_GETTEXT works across processes, unlike GetWindowText on another
    // process's controls.
    LRESULT length = SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return std::string(text, static_cast<size_t>(length));
}

bool hasItem(HWND dialog, int id) {
    return GetDlgItem(dialog, id) != nullptr;
}

std::string itemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? windowText(item) : std::string();
}

std::string messageBoxText(HWND box) {
    return itemText(box, 0xFFFF);
}

void pressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button != nullptr)
        PostMessageA(button, BM_CLICK, 0, 0);
}

void pressKey(HWND dialog, WORD key) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND target = dialog;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus)
        target = info.hwndFocus;
    UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    PostMessageA(target, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageA(target, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

DWORD waitForExit(const Process &process, DWORD timeoutMs) {
    if (WaitForSingleObject(process.handle, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.handle, 99);
        WaitForSingleObject(process.handle, 5000);
        return STILL_ACTIVE;
    }
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process.handle, &status);
    return status;
}

bool saveScreenshot(const std::string &path) {
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    DWORD rowBytes = ((width * 3 + 3) / 4) * 4;
    DWORD imageBytes = rowBytes * height;
    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageBytes;
    bool saved = false;
    if (FILE *file = std::fopen(path.c_str(), "wb")) {
        saved = std::fwrite(&header, sizeof header, 1, file) == 1 &&
                std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
                std::fwrite(bits, imageBytes, 1, file) == 1;
        saved = std::fclose(file) == 0 && saved;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

} // namespace uidriver
