// The name limits that follow from the routes' composed texts.
#include "core/name_limits.h"

#include "core/uninstall_entry.h"

namespace {

constexpr size_t PREFIX_LENGTH = sizeof CONTROL_PANEL_REQUEST_PREFIX - 1;
constexpr size_t EXTENSION_LENGTH = sizeof SCREEN_SAVER_EXTENSION - 1;
constexpr size_t MODULE_EXTENSION_LENGTH = 3; // ".ss"

// What is left of the limit after `used` characters, or 0.
size_t leftAfter(size_t used) {
    return used < COMPOSED_TEXT_LIMIT ? COMPOSED_TEXT_LIMIT - used : 0;
}

constexpr size_t KEY_PREFIX_LENGTH = sizeof UNINSTALL_KEY_PREFIX - 1;
// <removers>\XXXXXXXX\uninstall.exe after the folder that holds Screen Savers.
constexpr size_t REMOVER_PATH_OVERHEAD =
    1 + (sizeof REMOVERS_FOLDER - 1) + 1 + REMOVER_FOLDER_NAME_LENGTH + 1 + (sizeof REMOVER_FILE - 1);
// The quiet command line, the longer of the two: "<remover>" /S
constexpr size_t QUIET_UNINSTALL_OVERHEAD = 2 + 3;

size_t smaller(size_t a, size_t b) {
    return a < b ? a : b;
}

} // namespace

size_t longestScreenSaverName(size_t windowsDirectoryLength) {
    // Guard the sums against wrap-around for absurd folder lengths.
    if (windowsDirectoryLength > COMPOSED_TEXT_LIMIT)
        return 0;
    // <folder>\<name>.scr
    size_t pathOverhead = windowsDirectoryLength + 1 + EXTENSION_LENGTH;
    // The request holds the whole path after its prefix, so it is the
    // tighter of the two; both are checked all the same.
    size_t forPath = leftAfter(pathOverhead);
    size_t forRequest = leftAfter(PREFIX_LENGTH + pathOverhead);
    return forPath < forRequest ? forPath : forRequest;
}

size_t longestModuleName(size_t playerDirectoryLength) {
    if (playerDirectoryLength > COMPOSED_TEXT_LIMIT)
        return 0;
    return leftAfter(playerDirectoryLength + MODULE_EXTENSION_LENGTH);
}

size_t longestNameIn(InstallScope scope, const FolderLengths &folders) {
    bool forUser = scope == InstallScope::ScreenSaverForUser;
    size_t removersBase = forUser ? folders.userPrograms : folders.programFiles;
    if (removersBase > COMPOSED_TEXT_LIMIT || folders.windows > COMPOSED_TEXT_LIMIT ||
        folders.player > COMPOSED_TEXT_LIMIT)
        return 0;
    // The remover's texts hold no name: they fit, or no name installs.
    size_t removerPath = removersBase + REMOVER_PATH_OVERHEAD;
    if (removerPath + QUIET_UNINSTALL_OVERHEAD > COMPOSED_TEXT_LIMIT)
        return 0;
    size_t extension = scope == InstallScope::Module ? MODULE_EXTENSION_LENGTH : EXTENSION_LENGTH;
    // The entry's key is named after the installed file, <name><extension>.
    size_t forKey = KEY_PREFIX_LENGTH + extension < UNINSTALL_KEY_PATH_LIMIT
                        ? UNINSTALL_KEY_PATH_LIMIT - KEY_PREFIX_LENGTH - extension
                        : 0;
    size_t longest = smaller(forKey, leftAfter(extension));
    switch (scope) {
    case InstallScope::ScreenSaverForEveryone:
        return smaller(longest, longestScreenSaverName(folders.windows));
    case InstallScope::ScreenSaverForUser: {
        // The saver lies in the remover's folder: <removers>\XXXXXXXX\<name>.scr,
        // and the control panel request names it.
        size_t removerFolder = removerPath - 1 - (sizeof REMOVER_FILE - 1);
        return smaller(longest, longestScreenSaverName(removerFolder));
    }
    case InstallScope::Module:
        return smaller(longest, longestModuleName(folders.player));
    }
    return 0;
}
