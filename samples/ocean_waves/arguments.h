// Reading a screen saver's command line: which of its modes Windows asks for.
// Portable (no windows.h), so that it can be tested on its own.
#pragma once

#include <cstdint>

enum class SaverMode {
    FullScreen, // "/s", and anything unrecognised ("xxx xxx")
    Configure,  // "/c", "/c:<hwnd>", and no arguments at all
    Preview,    // "/p <hwnd>", "/p:<hwnd>"
    Nothing,    // "/a" (a password, which this saver has none of), or "/p" without a window
};

struct SaverArguments {
    SaverMode mode;
    // The preview's parent or the settings box's owner, as Windows wrote it; 0 for none.
    std::uintptr_t window;
};

// Reads the arguments after the program's own name (WinMain's command line;
// null counts as empty). The first switch decides; other tokens are skipped,
// because an unquoted own path with spaces leaves pieces of itself in front.
SaverArguments parseSaverArguments(const char *arguments);
