// One run at a time, as the routes take it: the claim of the installed
// file, and the word to the user where another run holds it unseen.
#pragma once

#include "steps/route_run.h"

// Claims the installed file `fileName` for this run (claimInstalledFile);
// false when another run holds it, which a box then names where that run
// shows no window of its own to bring to the front.
// A removal's claim is held by the programs it starts too (its write step,
// the remover's copy), so that the claim lasts until the copy has deleted
// the remover: no run for that file writes one before.
bool claimForThisRun(const RouteRun &run, const char *fileName, bool removal = false);
