// The name limits that follow from the routes' composed texts.
#include "core/name_limits.h"

namespace {

constexpr size_t PREFIX_LENGTH = sizeof CONTROL_PANEL_REQUEST_PREFIX - 1;
constexpr size_t EXTENSION_LENGTH = sizeof SCREEN_SAVER_EXTENSION - 1;
constexpr size_t MODULE_EXTENSION_LENGTH = 3; // ".ss"

// What is left of the limit after `used` characters, or 0.
size_t leftAfter(size_t used) {
    return used < COMPOSED_TEXT_LIMIT ? COMPOSED_TEXT_LIMIT - used : 0;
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
