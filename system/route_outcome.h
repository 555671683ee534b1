// What a route did, as it tells runInstaller: the one place that turns it
// into messages and the exit status.
#pragma once

enum class RouteOutcome {
    Declined,       // the user pressed Exit (or Escape) in "INSTALL", or Cancel in the progress window
    PlayerMissing,  // "ERR" was shown, whether or not the page was opened
    Damaged,        // the package cannot be installed: the damaged-package box
    WriteCancelled, // a write failed and the user pressed Cancel
    Started,        // the follow-up program runs: exit status 0
    StartFailed,    // installed, but the follow-up program could not be started
    Written,        // the write step wrote (or removed) everything: WRITE_STEP_WRITTEN
    Removed,        // a remover removed what the package installed: exit status 0
    Installed,      // unattended: written, and nothing started
    ElevationDeclined, // the user said no to the elevation prompt
    DamagedToldThere,  // the write step found the damage and showed the box
    NotForUser,     // a module asked for with /CURRENTUSER
    NameNotInSystemCodePage, // this computer's code page cannot hold the name: a box says so
    AnotherRun,     // another run for the same installed file is under way: it was brought to the front
};

// The write step's exit statuses, as the user's run reads them. None of
// them is a status that a process gets when it is killed (Wine reports 0,
// TerminateProcess gives the killer's code) or when it crashes (an NTSTATUS
// such as 0xC0000005): any other status means that the write step did not
// run to its end.
constexpr unsigned WRITE_STEP_WRITTEN = 0x53560001;
constexpr unsigned WRITE_STEP_CANCELLED = 0x53560002; // the user pressed Cancel there
constexpr unsigned WRITE_STEP_DAMAGED = 0x53560003;   // it showed the damaged-package box
constexpr unsigned WRITE_STEP_NO_PLAYER = 0x53560004; // the player's record is gone
constexpr unsigned WRITE_STEP_STOPPED = 0x53560005;   // the user pressed Cancel in its progress window
// It could not open or read its own file: the system's error code (16 bits,
// where every code that a file call gives lies) in the low half.
constexpr unsigned WRITE_STEP_OWN_FILE_FAILED = 0x53570000;
constexpr unsigned WRITE_STEP_ERROR_MASK = 0xFFFF;
