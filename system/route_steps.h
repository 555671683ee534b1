// Steps that both routes take: files written with the user's say when a
// write fails.
#pragma once

#include <stdint.h>

#include "core/container.h"
#include "system/route_outcome.h"

// Writes the bytes to `path`. When the write fails, the user is told why and
// asked whether to retry; false once the user cancelled.
bool writeAskingOnFailure(const char *path, const void *bytes, uint32_t count);

// Copies the package's payload from the package file to `path`, asking as
// writeAskingOnFailure does when the write fails; with the integrity
// record, the payload's checksum is checked before the file is put in place.
// False when the route must stop there, with *stopped saying why:
// WriteCancelled (the user pressed Cancel) or Damaged (the payload is not
// what the package's record says).
bool writePayload(const char *path, const ContainerHeader &header, RouteOutcome *stopped);

// After "Install": runs the write step, the second run of this package that
// writes with administrator rights, and waits for it. Written once it says
// it wrote everything and `path` (the file it writes) is there with
// `payloadLength` bytes; PlayerMissing when it found no player;
// WriteCancelled when the user declined the elevation prompt or cancelled
// there, or when it was told there why nothing was written. When it cannot
// be started, cannot read its own file, ends without its status (killed,
// crashed), or `path` is not as it should be, the user is told why and
// asked whether to retry.
RouteOutcome runWriteStep(const char *path, uint64_t payloadLength);
