// The route for packages tagged "MOD": a module for the player.
#pragma once

#include "core/container.h"
#include "core/route_outcome.h"
#include "steps/route_run.h"

// The user's run (RunMode::Confirm) detects the player, asks, has the write
// step write the module and the record, and starts the player's host; the
// write step detects the player again and only writes. Says what happened.
RouteOutcome installModule(const ContainerHeader &header, const RouteRun &run);
