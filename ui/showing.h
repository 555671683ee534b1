// What this run shows a person, and whether anyone is there to see it: the
// display name that "INSTALL" shows and the user's choice there, whether
// the run speaks of a removal, and the one rule of an unattended run.
// Portable: the host's route tests show through the same rule.
#pragma once

#include <stddef.h>

constexpr size_t NAME_BUFFER_SIZE = 260;

// The display name that "INSTALL" shows (and the progress window's title,
// and the name the boxes give); a route fills it before showing the
// dialog. All zero at start.
extern char nameBuffer[NAME_BUFFER_SIZE];

// True once the user pressed the button with id 1 (IDOK) in either dialog;
// false at start. The module's route sets it back before "ERR", whose
// answer alone counts there.
extern bool confirmed;

// How this run is seen, set by installer/ from the command line and the
// package before anything shows.
struct Audience {
    // Nobody answers ("/S", "/VERYSILENT", "/SILENT"): no box shows.
    bool unattended;
    // Not even the progress shows ("/S", "/VERYSILENT").
    bool silent;
    // The package is a remover: its boxes speak of a removal.
    bool removing;
};
extern Audience audience;

enum class Shown {
    Box,      // a box or a dialog that asks or tells
    Progress, // the copy's progress window
};

// Whether this run shows `what`. In a run that nobody answers nothing
// shows, and each box ends as its Cancel (or OK) would; "/SILENT" still
// shows the progress.
bool shows(Shown what);
