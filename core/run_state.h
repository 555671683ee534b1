// Everything that one run of the installer holds from start to end, in one
// place: the own path and what the command line asked for, the displayed
// name and the user's choice, the opened package, and the player's record.
// A run is one process, so this is the process's; the route tests, which
// run the write step inside the test's process, save it and start afresh.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/own_path.h"
#include "core/player_record_fields.h"

constexpr size_t NAME_BUFFER_SIZE = 260;

struct RunState {
    // The first token of the command line (a token too long leaves it
    // empty), what the rest asks for, and for the write step the identity
    // of the file that the user's run showed.
    char ownPath[OWN_PATH_SIZE];
    RunMode mode;
    FileIdentity shownFile;
    // For the copy that removes a remover: the processes to wait for, and
    // the handle that holds its own file.
    uint64_t copyHandles[REMOVER_COPY_HANDLES];
    // The switches after the own path ("/S", "/ALLUSERS", ...).
    Switches switches;
    // Whether the process holds administrator rights already, as its token
    // says (then the write step needs no prompt), and whether its user can
    // have them (an administrator, elevated or not; a standard user could
    // only with another person's password).
    bool elevated;
    bool canElevate;
    // Whether Install starts the elevated write step: its shield says so.
    bool willElevate;
    // Whether the package is a remover: its boxes speak of a removal.
    bool removing;

    // The display name that "INSTALL" shows, and whether the user pressed
    // the dialog's first button (set, never set back).
    char nameBuffer[NAME_BUFFER_SIZE];
    bool confirmed;

    // The package file, open for the whole run (null until opened; the
    // system's handle), and its length as that handle gives it.
    void *packageFile;
    uint64_t packageLength;

    // The player's record once loaded (null until then), its folder in this
    // process's code page, and the path it was loaded from.
    unsigned char *playerRecord;
    char playerFolder[PLAYER_DIRECTORY_SIZE + 1];
    char recordPath[256];
};

// All zero at start: in .bss, set up by nobody.
extern RunState run;

// The names the rest of the installer knows them by.
inline char (&ownPath)[OWN_PATH_SIZE] = run.ownPath;
inline char (&nameBuffer)[NAME_BUFFER_SIZE] = run.nameBuffer;
inline bool &confirmed = run.confirmed;
inline unsigned char *&playerRecord = run.playerRecord;
inline char (&playerFolder)[PLAYER_DIRECTORY_SIZE + 1] = run.playerFolder;
