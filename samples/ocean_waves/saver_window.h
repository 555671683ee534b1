// The saver's window: full screen until the user comes back, or the preview
// inside the control panel's little monitor until that goes away.
#pragma once

#include <windows.h>

// Covers the whole virtual screen, topmost and without a cursor, until a
// key, a click or a real mouse movement. Returns the exit status.
int runFullScreen(HINSTANCE instance);

// Draws into a child window of parent, sized to its client area, until the
// parent is destroyed. Returns 1 at once if parent is no window.
int runPreview(HINSTANCE instance, HWND parent);
