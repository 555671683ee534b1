// The route for packages tagged "MOD": a module for the player.
#pragma once

#include "core/container.h"
#include "system/route_outcome.h"

// Detects the player, asks, writes the module and the record, and starts
// the player's host; says what happened.
RouteOutcome installModule(const ContainerHeader &header);
