// What the module route and its remover's run share: the paths that both
// compose from the package's name and the player's record.
#pragma once

#include "core/container.h"
#include "core/route_outcome.h"
#include "steps/removal.h"

// The route's working buffers: 255 characters and a NUL each.
struct ModulePaths {
    char moduleFile[256];
    char hostPath[256];
    RemovalPaths removal;
};

// The name from the package, checked and in this process's code page, and
// where the module's removal goes (which needs no player). True when all
// is ready; false with the outcome in *stopped.
bool prepareName(const ContainerHeader &header, RemovalPaths *removal, RouteOutcome *stopped);

// Loads the player's record, composes the paths from it and the package's
// name, and puts the module's path into the record in memory. False, with
// *stopped saying why, when there is no player (PlayerMissing), the record
// could not be read and the user cancelled (WriteCancelled), the name or
// the paths are unusable (Damaged), or the name or the record's copy of the
// path cannot be had in this computer's code page (NameNotInSystemCodePage).
// A record that cannot be read asks Retry/Cancel where `askWhenHeld` is
// true, and otherwise is WriteCancelled at once.
bool findPlayer(const ContainerHeader &header, ModulePaths *paths, RouteOutcome *stopped, bool askWhenHeld = true);
