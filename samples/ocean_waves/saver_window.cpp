// The saver's window: one window class for both the full screen and the
// preview, a frame timer, and the input that ends a full-screen run.
#include "saver_window.h"

#include "waves.h"

namespace {

const char WINDOW_CLASS[] = "OceanWavesSaver";
const UINT_PTR FRAME_TIMER = 1;
const UINT FRAME_INTERVAL_MS = 33; // about 30 frames a second
// How far the mouse may drift (a bumped desk, a jittery sensor) before it
// counts as the user coming back.
const int MOUSE_SLACK = 4;

struct SaverState {
    HWND parent; // the preview's parent; null in full screen
    DWORD startTicks;
    bool mouseSeen; // the first WM_MOUSEMOVE only tells where the mouse rests
    POINT mouseRest;
    bool ending;
    OceanScene scene;
};

SaverState *stateOf(HWND window) {
    return reinterpret_cast<SaverState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool isFullScreen(const SaverState &state) {
    return state.parent == nullptr;
}

DWORD elapsedMs(const SaverState &state) {
    return GetTickCount() - state.startTicks; // unsigned, so right across the 49-day wrap
}

// Ends the run once: destroying the window brings more messages that
// would end it again (it loses activation, the mouse may still move).
void endRun(HWND window, SaverState &state) {
    if (state.ending)
        return;
    state.ending = true;
    DestroyWindow(window);
}

void resizeScene(HWND window, SaverState &state, int width, int height) {
    HDC dc = GetDC(window);
    // On failure the window shows black: still a screen saver.
    prepareScene(state.scene, dc, width, height);
    ReleaseDC(window, dc);
    drawScene(state.scene, elapsedMs(state));
}

// The preview's parent may be resized or destroyed by another process; a
// destroyed parent takes this window with it, but look anyway.
bool followParent(HWND window, SaverState &state) {
    if (!IsWindow(state.parent)) {
        endRun(window, state);
        return false;
    }
    RECT parentArea, ownArea;
    if (GetClientRect(state.parent, &parentArea) && GetClientRect(window, &ownArea) &&
        (parentArea.right != ownArea.right || parentArea.bottom != ownArea.bottom))
        MoveWindow(window, 0, 0, parentArea.right, parentArea.bottom, FALSE);
    return true;
}

void onTimer(HWND window, SaverState &state) {
    if (!isFullScreen(state) && !followParent(window, state))
        return;
    drawScene(state.scene, elapsedMs(state));
    InvalidateRect(window, nullptr, FALSE);
}

void onPaint(HWND window, const SaverState &state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    showScene(state.scene, dc, paint.rcPaint);
    EndPaint(window, &paint);
}

// True once the mouse has really moved; the first move only tells where it rests.
bool mouseMoved(SaverState &state, LPARAM position) {
    const POINT at = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    if (!state.mouseSeen) {
        state.mouseSeen = true;
        state.mouseRest = at;
        return false;
    }
    const int dx = at.x - state.mouseRest.x, dy = at.y - state.mouseRest.y;
    return dx > MOUSE_SLACK || dx < -MOUSE_SLACK || dy > MOUSE_SLACK || dy < -MOUSE_SLACK;
}

// Full screen only: true if the message means the user is back.
bool userIsBack(SaverState &state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
        return true;
    case WM_MOUSEMOVE:
        return mouseMoved(state, lParam);
    case WM_ACTIVATEAPP:
        return wParam == FALSE; // another program came to the front
    default:
        return false;
    }
}

LRESULT handleMessage(HWND window, SaverState &state, UINT message, WPARAM wParam, LPARAM lParam) {
    if (isFullScreen(state) && userIsBack(state, message, wParam, lParam)) {
        endRun(window, state);
        return 0;
    }
    switch (message) {
    case WM_SIZE:
        resizeScene(window, state, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == FRAME_TIMER)
            onTimer(window, state);
        return 0;
    case WM_PAINT:
        onPaint(window, state);
        return 0;
    case WM_ERASEBKGND:
        return 1; // every pixel is painted from the back buffer
    case WM_SETCURSOR:
        if (!isFullScreen(state))
            break;
        SetCursor(nullptr);
        return TRUE;
    case WM_SYSCOMMAND:
        // Windows asks for a screen saver while one runs: this is it.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE)
            return 0;
        break;
    case WM_DESTROY:
        KillTimer(window, FRAME_TIMER);
        releaseScene(state.scene);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTA *create = reinterpret_cast<const CREATESTRUCTA *>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    SaverState *state = stateOf(window);
    if (state == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    return handleMessage(window, *state, message, wParam, lParam);
}

bool registerSaverClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = saverWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WINDOW_CLASS;
    return RegisterClassA(&windowClass) != 0;
}

// The window is made with state's address, which must outlive it.
HWND createSaverWindow(HINSTANCE instance, SaverState &state, DWORD exStyle, DWORD style, const RECT &area) {
    HWND window =
        CreateWindowExA(exStyle, WINDOW_CLASS, "Ocean Waves", style, area.left, area.top, area.right - area.left,
                        area.bottom - area.top, state.parent, nullptr, instance, &state);
    if (window != nullptr && SetTimer(window, FRAME_TIMER, FRAME_INTERVAL_MS, nullptr) == 0) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

int runMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

RECT virtualScreen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

} // namespace

int runFullScreen(HINSTANCE instance) {
    if (!registerSaverClass(instance))
        return 1;
    SaverState state = {nullptr, GetTickCount(), false, {0, 0}, false, {}};
    // A tool window, so that no taskbar button appears.
    HWND window =
        createSaverWindow(instance, state, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, virtualScreen());
    if (window == nullptr)
        return 1;
    SetForegroundWindow(window);
    ShowCursor(FALSE);
    const int status = runMessageLoop();
    ShowCursor(TRUE);
    return status;
}

int runPreview(HINSTANCE instance, HWND parent) {
    RECT area;
    if (!IsWindow(parent) || !GetClientRect(parent, &area) || !registerSaverClass(instance))
        return 1;
    SaverState state = {parent, GetTickCount(), false, {0, 0}, false, {}};
    if (createSaverWindow(instance, state, 0, WS_CHILD | WS_VISIBLE, area) == nullptr)
        return 1;
    return runMessageLoop();
}
