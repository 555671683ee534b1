// The copy's progress window: a modeless dialog of the process that writes
// the payload, shown once the copy has lasted half a second, so that a small
// saver installs without a flash and a large one says what is happening.
// The copy runs on this thread and hands the window its messages between
// chunks, so Cancel takes effect at the next chunk.
#include "ui/progress_window.h"

#include <windows.h>

#include <commctrl.h>

#include "ui/showing.h"
#include "ui/resource_ids.h"
#include "system/window_libraries.h"

// The program's own module: the linker's symbol for where it is loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

// Shorter copies show nothing.
constexpr ULONGLONG SHOW_AFTER_MS = 500;

static HWND window;
static ULONGLONG copyStarted;
static bool stopRequested;
// A window that could not be created is not tried again for every chunk.
static bool windowFailed;

static INT_PTR CALLBACK progressProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, nameBuffer);
        return TRUE; // the system focuses Cancel, the one tab stop
    case WM_COMMAND:
        // Cancel, Enter on it, Escape and the close box all stop the copy
        // at its next chunk, which comes within moments; the window stays
        // until the copy has let go of its file.
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
            stopRequested = true;
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// The common controls' classes are registered when their library loads;
// the manifest makes it the version with the system's visual style.
static void createWindow() {
    loadWindowLibraries();
    LoadLibraryExA("comctl32.dll", nullptr, 0);
    window = CreateDialogParamA(reinterpret_cast<HINSTANCE>(&__ImageBase), MAKEINTRESOURCEA(DIALOG_PROGRESS), nullptr,
                                progressProcedure, 0);
}

bool copyProgressed(uint64_t done, uint64_t total) {
    if (window == nullptr) {
        if (done == 0) {
            copyStarted = GetTickCount64();
            stopRequested = false;
        }
        // Nor does a copy three quarters done by then: its window would only
        // flash. A window that cannot be created leaves the copy to go on
        // without. (No window ever shows for an empty payload, so the bar's
        // division below has a total.)
        if (!shows(Shown::Progress) || windowFailed || GetTickCount64() - copyStarted < SHOW_AFTER_MS ||
            done * 4 >= total * 3)
            return true;
        createWindow();
        windowFailed = window == nullptr;
        if (windowFailed)
            return true;
    }
    SendDlgItemMessageA(window, ITEM_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(done * 100 / total), 0);
    // The window's keys (Escape, Enter, Tab) are the dialog's own: no
    // message needs translating into characters.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(window, &message))
            DispatchMessageA(&message);
    return !stopRequested;
}

void endCopyProgress() {
    if (window != nullptr)
        DestroyWindow(window);
    window = nullptr;
}

void *copyProgressWindow() {
    return window;
}
