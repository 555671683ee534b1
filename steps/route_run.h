// What installer/ hands a route and the steps it takes: what the command
// line asked for, what the process's token holds, and the scope, decided
// once. The routes read it; nothing below them does.
#pragma once

#include <stdint.h>

#include "core/own_path.h"

struct RouteRun {
    // The package as the command line names it (empty when that token was
    // too long), and what the rest of the line asks for.
    char ownPath[OWN_PATH_SIZE];
    RunMode mode;
    Switches switches;
    // Nobody answers: no dialog and no box shows, and nothing is started.
    bool unattended;
    // The process holds administrator rights already (then the write step
    // needs no prompt).
    bool elevated;
    // A screen saver's install is for everyone rather than for the current
    // user alone.
    bool forEveryone;
    // For the copy that removes a remover: the processes to wait for, and
    // the handle that holds its own file.
    uint64_t copyHandles[REMOVER_COPY_HANDLES];
};
