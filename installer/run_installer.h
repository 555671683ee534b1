// The installer's main routine and its own path.
#pragma once

#include "core/route_outcome.h"
#include "installer/run_state.h"

// For the run that the run state describes (its ownPath, mode, switches and
// shown file, set from the command line, and what the token holds): decides
// what the run hands down (decideRun), opens the own file, reads its
// container header, hands the run to the route of its kind, and turns what
// the route did into the one message it calls for and the exit status: an
// interactive run's and an unattended run's from the table of
// core/exit_codes.h, the write step's WRITE_STEP_WRITTEN and the others of
// route_outcome.h; a refused command line ends with 1 at once.
int runInstaller();

// Completes run.route from what the command line and the token gave: the
// scope, decided once here, and whether anyone answers; and sets what the
// run shows (ui/showing.h). runInstaller does this first; the route tests,
// which call a route themselves, do it too.
const RouteRun &decideRun();
