// Ocean Waves run for real under Wine: full screen and animated until the
// user comes back, started as the installer starts it, the preview inside
// a parent window, and the settings box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

const char SAVER_CLASS[] = "OceanWavesSaver";
const DWORD START_TIMEOUT_MS = 15000;
const DWORD EXIT_TIMEOUT_MS = 15000; // Wine without a window manager takes 2 s to unmap a window

// ocean_waves.scr is built next to this test program.
std::string builtSaverPath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length < sizeof path ? length : 0);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "ocean_waves.scr";
}

// Handles this thread's messages for a while: the preview's parent and the
// settings box's owner live on it, and the saver sends them messages.
void pumpMessages(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

// A started saver; ended by force if a test leaves it running.
class Saver {
public:
    Saver(const std::string &application, std::string commandLine) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(application.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process_) != 0;
    }
    ~Saver() {
        if (!started_)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Saver(const Saver &) = delete;
    Saver &operator=(const Saver &) = delete;

    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }
    bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

    // The exit status, or STILL_ACTIVE if the saver does not end in time.
    DWORD exitStatus(DWORD timeoutMs = EXIT_TIMEOUT_MS) const {
        const DWORD start = GetTickCount();
        while (running() && GetTickCount() - start < timeoutMs)
            pumpMessages(50);
        DWORD status = STILL_ACTIVE;
        GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

    // The saver's visible top-level window of the given class, or null.
    HWND findWindow(const char *className) const {
        Search search = {id(), className, nullptr};
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The same, once it appears; null if it does not in time.
    HWND waitForWindow(const char *className) const {
        const DWORD start = GetTickCount();
        HWND found = findWindow(className);
        while (found == nullptr && running() && GetTickCount() - start < START_TIMEOUT_MS) {
            pumpMessages(50);
            found = findWindow(className);
        }
        return found;
    }

private:
    struct Search {
        DWORD processId;
        const char *className;
        HWND found;
    };

    static BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
        Search &search = *reinterpret_cast<Search *>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char className[64] = "";
        GetClassNameA(window, className, sizeof className);
        if (owner != search.processId || lstrcmpA(className, search.className) != 0 || !IsWindowVisible(window))
            return TRUE;
        search.found = window;
        return FALSE;
    }

    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
};

// Whether a saver window is still up. Not whether its process runs: under
// Wine without a window manager an ending process lingers for 2 s.
bool showing(HWND window) {
    return IsWindow(window) && IsWindowVisible(window);
}

std::string quoted(const std::string &path) {
    return "\"" + path + "\"";
}

RECT virtualScreen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void expectCoversTheScreen(HWND window) {
    RECT area = {};
    GetWindowRect(window, &area);
    const RECT screen = virtualScreen();
    EXPECT_EQ(screen.left, area.left);
    EXPECT_EQ(screen.top, area.top);
    EXPECT_EQ(screen.right, area.right);
    EXPECT_EQ(screen.bottom, area.bottom);
    EXPECT_NE(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// A sum over the screen's pixels, and how many of them are not black.
struct ScreenSample {
    unsigned long long sum;
    long long litPixels;
};

ScreenSample sampleScreen() {
    const RECT screen = virtualScreen();
    const int width = screen.right - screen.left, height = screen.bottom - screen.top;
    BITMAPINFO format = {};
    format.bmiHeader = {sizeof format.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC screenDc = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screenDc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screenDc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screenDc, screen.left, screen.top, SRCCOPY);
    GdiFlush();
    ScreenSample sample = {0, 0};
    const DWORD *pixels = static_cast<const DWORD *>(bits);
    for (long long i = 0; pixels != nullptr && i < static_cast<long long>(width) * height; ++i) {
        sample.sum += (pixels[i] & 0xFFFFFF) * static_cast<unsigned long long>(i % 977 + 1);
        sample.litPixels += (pixels[i] & 0xFFFFFF) != 0;
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screenDc);
    return sample;
}

LPARAM clientPoint(HWND window, POINT at) {
    ScreenToClient(window, &at);
    return MAKELPARAM(at.x, at.y);
}

TEST(OceanWaves, FullScreenIsAnimatedAndEndsOnAKey) {
    const std::string path = builtSaverPath();
    Saver saver(path, quoted(path) + " /s");
    ASSERT_TRUE(saver.started());
    HWND window = saver.waitForWindow(SAVER_CLASS);
    ASSERT_NE(nullptr, window);
    expectCoversTheScreen(window);

    pumpMessages(1000);
    const ScreenSample first = sampleScreen();
    pumpMessages(500);
    const ScreenSample second = sampleScreen();
    const RECT screen = virtualScreen();
    const long long pixels = static_cast<long long>(screen.right - screen.left) * (screen.bottom - screen.top);
    EXPECT_GT(first.litPixels, pixels * 9 / 10) << "the picture fills the screen";
    EXPECT_NE(first.sum, second.sum) << "the picture moves";
    EXPECT_TRUE(showing(window)) << "it does not end by itself";

    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 1 | (MapVirtualKeyA(VK_SPACE, 0) << 16));
    EXPECT_EQ(0u, saver.exitStatus());
}

TEST(OceanWaves, MouseJitterIsIgnoredButARealMoveOrAClickEndsIt) {
    const std::string path = builtSaverPath();
    for (const UINT ending : {static_cast<UINT>(WM_MOUSEMOVE), static_cast<UINT>(WM_LBUTTONDOWN)}) {
        Saver saver(path, quoted(path) + " -S");
        ASSERT_TRUE(saver.started());
        HWND window = saver.waitForWindow(SAVER_CLASS);
        ASSERT_NE(nullptr, window);

        // Around where the mouse really is, which the first move reports.
        POINT at;
        GetCursorPos(&at);
        PostMessageA(window, WM_MOUSEMOVE, 0, clientPoint(window, at));
        PostMessageA(window, WM_MOUSEMOVE, 0, clientPoint(window, {at.x + 3, at.y - 2}));
        PostMessageA(window, WM_MOUSEMOVE, 0, clientPoint(window, {at.x - 2, at.y + 4}));
        pumpMessages(800);
        EXPECT_TRUE(showing(window)) << "a few pixels are not the user coming back";

        const POINT away = {at.x + (ending == WM_MOUSEMOVE ? 60 : 0), at.y};
        PostMessageA(window, ending, ending == WM_LBUTTONDOWN ? MK_LBUTTON : 0, clientPoint(window, away));
        EXPECT_EQ(0u, saver.exitStatus()) << "message " << ending;
    }
}

TEST(OceanWaves, StartedAsTheInstallerStartsItShowsFullScreen) {
    // The installer names the program apart and writes its path unquoted,
    // spaces and all, followed by "xxx xxx".
    const std::string builtPath = builtSaverPath();
    const std::string folder = builtPath.substr(0, builtPath.find_last_of('\\') + 1) + "ocean waves test";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\Ocean Waves.scr";
    ASSERT_TRUE(CopyFileA(builtPath.c_str(), path.c_str(), FALSE));

    Saver saver(path, path + " xxx xxx");
    ASSERT_TRUE(saver.started());
    HWND window = saver.waitForWindow(SAVER_CLASS);
    ASSERT_NE(nullptr, window);
    expectCoversTheScreen(window);
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(0u, saver.exitStatus());
}

TEST(OceanWaves, PreviewFillsItsParentAndEndsWithIt) {
    for (const char *form : {" /p ", " /p:"}) {
        HWND parent = CreateWindowExA(0, "STATIC", "preview", WS_POPUP | WS_VISIBLE, 10, 10, 152, 112, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, parent);
        const std::string path = builtSaverPath();
        Saver saver(path, quoted(path) + form + std::to_string(reinterpret_cast<UINT_PTR>(parent)));
        ASSERT_TRUE(saver.started());

        HWND preview = nullptr;
        const DWORD start = GetTickCount();
        while (preview == nullptr && saver.running() && GetTickCount() - start < START_TIMEOUT_MS) {
            pumpMessages(50);
            preview = FindWindowExA(parent, nullptr, SAVER_CLASS, nullptr);
        }
        ASSERT_NE(nullptr, preview) << form;
        RECT parentArea = {}, previewArea = {};
        GetClientRect(parent, &parentArea);
        GetClientRect(preview, &previewArea);
        EXPECT_EQ(parentArea.right, previewArea.right);
        EXPECT_EQ(parentArea.bottom, previewArea.bottom);
        pumpMessages(500);
        EXPECT_TRUE(showing(preview)) << "the preview goes on";

        DestroyWindow(parent);
        EXPECT_EQ(0u, saver.exitStatus()) << form;
    }
}

// The text of the settings box's message, or "" if there is none.
std::string boxText(HWND box) {
    std::string text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM parameter) -> BOOL {
            char part[512] = "";
            GetWindowTextA(child, part, sizeof part);
            *reinterpret_cast<std::string *>(parameter) += std::string(part) + "\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

TEST(OceanWaves, WithoutArgumentsOrWithSlashCItShowsTheSettingsBox) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, owner);
    const std::string path = builtSaverPath();
    const std::string ownerText = std::to_string(reinterpret_cast<UINT_PTR>(owner));
    for (const std::string arguments : {std::string(), std::string(" /c"), " /c:" + ownerText}) {
        Saver saver(path, quoted(path) + arguments);
        ASSERT_TRUE(saver.started());
        HWND box = saver.waitForWindow("#32770");
        ASSERT_NE(nullptr, box) << "arguments '" << arguments << "'";
        char title[64] = "";
        GetWindowTextA(box, title, sizeof title);
        EXPECT_STREQ("Ocean Waves", title);
        EXPECT_NE(std::string::npos, boxText(box).find("no settings")) << boxText(box);
        if (arguments.find(':') != std::string::npos)
            EXPECT_EQ(owner, GetWindow(box, GW_OWNER));
        EXPECT_EQ(nullptr, saver.findWindow(SAVER_CLASS)) << "the settings come without the saver";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(0u, saver.exitStatus()) << "arguments '" << arguments << "'";
    }
    DestroyWindow(owner);
}

} // namespace
