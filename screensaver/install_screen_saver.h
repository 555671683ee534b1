// The route for packages tagged "SCR": a stand-alone screen saver.
#pragma once

#include "core/container.h"
#include "system/route_outcome.h"

// Asks, writes the screen saver, hands it to the control panel and starts
// it; says what happened.
RouteOutcome installScreenSaver(const ContainerHeader &header);
