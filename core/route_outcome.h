// What a route did, as it tells runInstaller: the one place that turns it
// into messages and the exit status. One byte: the routes hand it on
// through several calls, and a table of outcomes keeps a byte a row.
#pragma once

enum class RouteOutcome : unsigned char {
    Declined,                // the user pressed Exit (or Escape) in "INSTALL", or Cancel in the progress window
    PlayerMissing,           // "ERR" was shown, whether or not the page was opened
    Damaged,                 // the package cannot be installed: the damaged-package box
    WriteCancelled,          // a write failed and the user pressed Cancel
    Started,                 // the follow-up program runs: exit status 0
    StartFailed,             // installed, but the follow-up program could not be started
    Written,                 // the write step wrote (or removed) everything: WRITE_STEP_WRITTEN
    Removed,                 // a remover removed what the package installed: exit status 0
    Installed,               // unattended: written, and nothing started
    ElevationDeclined,       // the user said no to the elevation prompt
    DamagedToldThere,        // the write step found the damage and showed the box
    NotForUser,              // a module asked for with /CURRENTUSER
    NameNotInSystemCodePage, // this computer's code page cannot hold the name: a box says so
    AnotherRun,              // another run for the same installed file is under way: it was brought to the front
};
