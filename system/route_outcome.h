// What a route did, as it tells runInstaller: the one place that turns it
// into messages and the exit status.
#pragma once

enum class RouteOutcome {
    Declined,       // the user pressed Exit (or Escape) in "INSTALL"
    PlayerMissing,  // "ERR" was shown, whether or not the page was opened
    Damaged,        // the package cannot be installed: the damaged-package box
    WriteCancelled, // a write failed and the user pressed Cancel
    Started,        // the follow-up program runs: exit status 0
    StartFailed,    // installed, but the follow-up program could not be started
    Written,        // the write step wrote everything: its exit status 0
    NameNotInSystemCodePage, // this computer's code page cannot hold the name: a box says so
};

// The write step's exit statuses, as the user's run reads them.
constexpr unsigned WRITE_STEP_WRITTEN = 0;
constexpr unsigned WRITE_STEP_CANCELLED = 1; // also: it did not run to its end
constexpr unsigned WRITE_STEP_DAMAGED = 2;   // it showed the damaged-package box
constexpr unsigned WRITE_STEP_NO_PLAYER = 3; // the player's record is gone
