// The remover's run of a package tagged "SCR".
#pragma once

#include "core/container.h"
#include "core/route_outcome.h"
#include "steps/route_run.h"

// The remover of a screen saver: asks (unless "/S" was given), has the
// write step delete the saver, the entry and the remover, then forgets the
// user's setting where it names the saver. The remover's copy that removes
// the remover (RunMode::RemoveRemover) does only that.
RouteOutcome removeScreenSaver(const ContainerHeader &header, const RouteRun &run);
