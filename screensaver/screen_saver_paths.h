// What the screen saver route and its remover's run share: the paths that
// both compose from the package's name, for one scope.
#pragma once

#include "core/container.h"
#include "core/route_outcome.h"
#include "steps/removal.h"

// The route's working buffers: 255 characters and a NUL each.
struct ScreenSaverPaths {
    char targetPath[256];
    char launcherPath[256];
    char launcherParameters[256];
    RemovalPaths removal;
};

// Takes the name from the package and composes every path from it. The
// name becomes a file name: one that is not a plain file name, or paths
// that would not fit, make the package unusable, and that is decided
// before the user is asked anything. True when all is ready; false with
// the outcome in *stopped.
bool preparePaths(const ContainerHeader &header, bool forEveryone, ScreenSaverPaths *paths, RouteOutcome *stopped);
