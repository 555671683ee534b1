// Everything that one run of the installer holds from its start: its own
// path and what the command line asked for, and what the process's token
// holds. A run is one process, so this is the process's. installer/ owns
// its one instance and hands each layer what it needs: the routes get
// `route`, the boxes and windows their audience (ui/showing.h), the
// services plain values. The route tests, which run the write step inside
// the test's process, save it and start afresh.
#pragma once

#include <stdint.h>

#include "core/own_path.h"
#include "steps/route_run.h"

struct RunState {
    // For the write step: the identity of the file that the user's run
    // showed.
    FileIdentity shownFile;
    // Whether the process's user can have administrator rights (an
    // administrator, elevated or not; a standard user could only with
    // another person's password): the scope is decided from it.
    bool canElevate;
    // What the routes are handed: the own path, the mode, the switches and
    // the copy's handles (from the command line), whether the token is
    // elevated, and what runInstaller decides from those.
    RouteRun route;
};

// All zero at start: in .bss, set up by nobody.
extern RunState run;
