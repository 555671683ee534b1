// The remover's run of a package tagged "MOD".
#pragma once

#include "core/container.h"
#include "core/route_outcome.h"
#include "steps/route_run.h"

// The remover of a module: asks (unless "/S" was given), has the write step
// delete the module, empty the record's module path where it names it, and
// remove the entry and the remover. Without the player, the entry and the
// remover still go.
RouteOutcome removeModule(const ContainerHeader &header, const RouteRun &run);
