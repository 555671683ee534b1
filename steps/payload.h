// What the routes take from the package and write from it: its name, and
// its payload, each write and deletion with the user's say (Retry/Cancel)
// when it fails.
#pragma once

#include <stdint.h>

#include "core/container.h"
#include "core/route_outcome.h"

// Takes the package's name into nameBuffer: checked as a plain file name
// (Damaged when it is not one), then in this process's code page, where
// that is not UTF-8 (NameNotInSystemCodePage when it cannot hold it).
// True once the name is there; false with the outcome in *stopped.
bool takeDisplayName(const ContainerHeader &header, RouteOutcome *stopped);

// Copies the package's payload from the package file to `path`, asking the
// user whether to retry when the write fails; with the integrity
// record, the payload's checksum is checked before the file is put in place.
// False when the route must stop there, with *stopped saying why:
// WriteCancelled (the user pressed Cancel in the Retry box), Declined (the
// user pressed Cancel in the progress window) or Damaged (the payload is
// not what the package's record says).
bool writePayload(const char *path, const ContainerHeader &header, RouteOutcome *stopped);

// Deletes the file, asking Retry/Cancel while it cannot be (a file not
// there is gone already). False once the user cancelled.
bool deleteAskingOnFailure(const char *path);
