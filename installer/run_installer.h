// The installer's main routine and its own path.
#pragma once

#include "own_path.h"

// The installer's own path: the first token of the command line.
extern char ownPath[OWN_PATH_SIZE];

// Loads the own file whole, reads its container header and hands the run to
// the route of its kind. Returns only when no route ended the process.
void runInstaller();
