// The route for packages tagged "SCR": a stand-alone screen saver.
#pragma once

#include "core/container.h"
#include "core/route_outcome.h"
#include "steps/route_run.h"

// The user's run (RunMode::Confirm) asks, has the write step write the
// screen saver, hands it to the control panel and starts it; the write step
// only writes it. Says what happened.
RouteOutcome installScreenSaver(const ContainerHeader &header, const RouteRun &run);
