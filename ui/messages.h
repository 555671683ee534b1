// The installer's own error boxes.
#pragma once

#include <stdint.h>

#include "core/route_outcome.h"

// The one box that a route's end calls for, with OK: "This installation
// package is damaged ..." for Damaged, the name's code page box for
// NameNotInSystemCodePage (the package's name has characters that the
// system's code page, the language for non-Unicode programs, cannot hold,
// where a file name or the player's record needs it), the module's box for
// NotForUser (a module cannot be installed for the current user only);
// "<name> was removed." for Removed. Every other end shows none.
void showBoxForEnd(RouteOutcome outcome);

// Says that `path` could not be written and why (the system's text for
// `error`, the code that the failing call gave), and asks whether to try
// again. True for Retry.
bool askRetryAfterFailedWrite(const char *path, uint32_t error);

// Says that `path` could not be read and why, as askRetryAfterFailedWrite
// does for a write. True for Retry.
bool askRetryAfterFailedRead(const char *path, uint32_t error);

// Says that `path` could not be removed and why. True for Retry.
bool askRetryAfterFailedRemoval(const char *path, uint32_t error);

// "Remove <name>?" with Yes and No. True for Yes, and at once in a run
// that nobody answers: an unattended removal removes.
bool askToRemove(const char *name);

// After a declined elevation prompt: offers to install the saver for the
// user only (Yes/No). True for Yes; false in a run nobody answers.
bool askToInstallForUserOnly(const char *name);

// Says that another run is installing or removing the file `fileName`
// ("Ocean Waves.scr"), and to try again once it has ended.
void tellAnotherRunHolds(const char *fileName);

// The switches and the exit statuses ("/?"); nothing in a run that nobody
// answers, which ends at once.
void showSwitches();

// In a run that nobody answers ("/S", "/VERYSILENT", "/SILENT") none of
// these shows a box: each ends as its Cancel (or OK) would.
