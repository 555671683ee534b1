// The write step as the user's run sees it: whether this run writes
// itself, and running the elevated second run of the package and reading
// back what it did.
#pragma once

#include <stdint.h>

#include "system/route_outcome.h"

// After "Install": runs the write step, the second run of this package that
// writes with administrator rights, and waits for it. Written once it says
// it wrote everything and `path` (the file it writes) is there with
// `payloadLength` bytes; PlayerMissing when it found no player;
// WriteCancelled when the user declined the elevation prompt or cancelled
// there, or when it was told there why nothing was written; Declined when
// the user pressed Cancel in its progress window. When it cannot
// be started, cannot read its own file, ends without its status (killed,
// crashed), or `path` is not as it should be, the user is told why and
// asked whether to retry.
RouteOutcome runWriteStep(const char *path, uint64_t payloadLength);

// Whether the install writes in this process rather than in an elevated
// write step: for the current user, and in an unattended run that holds
// administrator rights already (a deployment service, an elevated script).
bool writesHere(bool forEveryone);

// For a removal's write step: `path` must be gone once it says it is done.
constexpr uint64_t FILE_GONE = ~0ull;
