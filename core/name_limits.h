// How long a display name may be so that every text a route composes from
// it fits its 255-character buffer, and its entry's key the registry, in
// each scope it installs in. The route itself refuses a text that does not
// fit; the packager uses the same rules to refuse such a name before it is
// packed.
#pragma once

#include <stddef.h>

// The longest text a route composes, without its NUL.
constexpr size_t COMPOSED_TEXT_LIMIT = 255;

// The Display control panel's screen-saver installation entry, as the
// screen saver route asks for it; the installed file's path follows.
inline constexpr char CONTROL_PANEL_REQUEST_PREFIX[] = "desk.cpl,InstallScreenSaver ";

// What the route appends to the name of the file it installs.
constexpr char SCREEN_SAVER_EXTENSION[] = ".scr";

// The folders of a standard installation, which the packager must assume
// since the real ones are known only where the package runs: "C:\Windows",
// "C:\Program Files", and the current user's programs folder,
// "C:\Users\<user>\AppData\Local\Programs", for a user name of
// ASSUMED_USER_NAME_LENGTH characters. That is the longest name a local
// account may have, and its profile folder takes the account's name (a
// Microsoft account's takes the first five letters of its address), so the
// limit holds for every user whose profile folder was not renamed or given
// a suffix.
constexpr size_t STANDARD_WINDOWS_DIRECTORY_LENGTH = 10;
constexpr size_t STANDARD_PROGRAM_FILES_LENGTH = 16;
constexpr size_t ASSUMED_USER_NAME_LENGTH = 20;
constexpr size_t STANDARD_USER_PROGRAMS_LENGTH =
    sizeof "C:\\Users\\" - 1 + ASSUMED_USER_NAME_LENGTH + sizeof "\\AppData\\Local\\Programs" - 1;

// Where a package installs: the routes compose different paths for each.
enum class InstallScope {
    ScreenSaverForEveryone, // <Windows>\<name>.scr; the remover under Program Files; the entry under HKLM
    ScreenSaverForUser,     // <user programs>\Screen Savers\XXXXXXXX\<name>.scr beside its remover; HKCU
    Module,                 // <player folder><name>.ss; the remover under Program Files; HKLM
};

// The lengths, in characters, of the folders the routes compose from: all
// without their final backslash but the player's, which has it (as the
// module route composes it).
struct FolderLengths {
    size_t windows;
    size_t programFiles;
    size_t userPrograms;
    size_t player;
};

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

// The longest display name, in bytes, that installs in `scope` with
// folders of `folders`' lengths: every text the route composes fits its
// 255-character buffer (the installed file's name and path, the control
// panel request, the remover's folder and path, the entry's two command
// lines) and the entry's key path fits UNINSTALL_KEY_PATH_LIMIT. 0 when
// even an empty name does not fit.
size_t longestNameIn(InstallScope scope, const FolderLengths &folders);
