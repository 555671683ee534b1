// The route for packages tagged "MOD": a module for the player.
#pragma once

#include "core/container.h"
#include "core/own_path.h"
#include "system/route_outcome.h"

// The user's run (RunMode::Confirm) detects the player, asks, has the write
// step write the module and the record, and starts the player's host; the
// write step detects the player again and only writes. Says what happened.
RouteOutcome installModule(const ContainerHeader &header, RunMode mode);

// The remover of a module: asks (unless "/S" was given), has the write step
// delete the module, empty the record's module path where it names it, and
// remove the entry and the remover. Without the player, the entry and the
// remover still go.
RouteOutcome removeModule(const ContainerHeader &header, RunMode mode);
