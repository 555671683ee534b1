// How long a display name may be so that every text the screen saver route
// composes from it fits its 255-character buffer. The route itself refuses a
// text that does not fit; the packager uses the same rules to refuse such a
// name before it is packed.
#pragma once

#include <stddef.h>

// The longest text a route composes, without its NUL.
constexpr size_t COMPOSED_TEXT_LIMIT = 255;

// The Display control panel's screen-saver installation entry, as the
// screen saver route asks for it; the installed file's path follows.
inline constexpr char CONTROL_PANEL_REQUEST_PREFIX[] = "desk.cpl,InstallScreenSaver ";

// What the route appends to the name of the file it installs.
constexpr char SCREEN_SAVER_EXTENSION[] = ".scr";

// "C:\Windows", the Windows folder of a standard installation.
constexpr size_t STANDARD_WINDOWS_DIRECTORY_LENGTH = 10;

// The longest display name, in bytes, whose installed path
// (<folder>\<name>.scr) and control panel request (the prefix, then that
// path) both fit, for a Windows folder of `windowsDirectoryLength`
// characters without its final backslash. 0 when even an empty name does
// not fit.
size_t longestScreenSaverName(size_t windowsDirectoryLength);

// The longest display name whose module path (<folder><name>.ss) fits, for
// a player's folder of `playerDirectoryLength` characters with its final
// backslash. 0 when even an empty name does not fit.
size_t longestModuleName(size_t playerDirectoryLength);
