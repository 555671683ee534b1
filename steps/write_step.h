// The write step: the second run of the package, elevated, that writes what
// is for everyone. Both of its ends are here: the user's run starts it and
// reads back what it did; the write step opens and checks its own file and
// ends with one of the statuses below.
#pragma once

#include <stdint.h>

#include "core/own_path.h"
#include "core/route_outcome.h"
#include "steps/route_run.h"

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

// After "Install": runs the write step, the second run of this package that
// writes with administrator rights, and waits for it. Written once it says
// it wrote everything and `path` (the file it writes) is there with
// `payloadLength` bytes; PlayerMissing when it found no player;
// WriteCancelled when the user declined the elevation prompt or cancelled
// there, or when it was told there why nothing was written; Declined when
// the user pressed Cancel in its progress window. When it cannot
// be started, cannot read its own file, ends without its status (killed,
// crashed), or `path` is not as it should be, the user is told why and
// asked whether to retry. The run's switches are passed on: an unattended
// run's write step shows nothing either.
RouteOutcome runWriteStep(const RouteRun &run, const char *path, uint64_t payloadLength);

// Whether the install writes in this process rather than in an elevated
// write step: for the current user, and in an unattended run that holds
// administrator rights already (a deployment service, an elevated script).
bool writesHere(const RouteRun &run, bool forEveryone);

// For a removal's write step: `path` must be gone once it says it is done.
constexpr uint64_t FILE_GONE = ~0ull;

// How the write step found its own file.
enum class OwnImage {
    Opened,
    Failed,          // it could not be opened or read: *error holds the code
    NotTheShownFile, // another file than the running image, or than the one shown
};

// The write step's end: opens the file of its own running image (never one
// that its command line names) and checks that it is the running image and
// the very file that the user's run holds open, the one of identity
// `shown`. The file stays open to the end.
OwnImage openShownImage(const FileIdentity &shown, uint32_t *error);

// The write step's exit status for an own file that it could not open or
// read, with the system's `error` code.
int ownFileFailedStatus(uint32_t error);

// The write step's exit status for the end of its route.
int writeStepStatusFor(RouteOutcome outcome);
