// The route for packages tagged "SCR": a stand-alone screen saver.
#pragma once

#include "core/container.h"
#include "core/own_path.h"
#include "system/route_outcome.h"

// The user's run (RunMode::Confirm) asks, has the write step write the
// screen saver, hands it to the control panel and starts it; the write step
// only writes it. Says what happened.
RouteOutcome installScreenSaver(const ContainerHeader &header, RunMode mode);

// The remover of a screen saver: asks (unless "/S" was given), has the
// write step delete the saver, the entry and the remover, then forgets the
// user's setting where it names the saver. The remover's copy that removes
// the remover (RunMode::RemoveRemover) does only that.
RouteOutcome removeScreenSaver(const ContainerHeader &header, RunMode mode);
