// Steps that both routes take: files written with the user's say when a
// write fails.
#pragma once

#include <stdint.h>

#include "core/container.h"
#include "core/own_path.h"
#include "system/removal.h"
#include "system/route_outcome.h"

// Takes the package's name into nameBuffer: checked as a plain file name
// (Damaged when it is not one), then in this process's code page, where
// that is not UTF-8 (NameNotInSystemCodePage when it cannot hold it).
// Written once the name is there.
RouteOutcome takeDisplayName(const ContainerHeader &header);

// Copies the package's payload from the package file to `path`, asking the
// user whether to retry when the write fails; with the integrity
// record, the payload's checksum is checked before the file is put in place.
// False when the route must stop there, with *stopped saying why:
// WriteCancelled (the user pressed Cancel in the Retry box), Declined (the
// user pressed Cancel in the progress window) or Damaged (the payload is
// not what the package's record says).
bool writePayload(const char *path, const ContainerHeader &header, RouteOutcome *stopped);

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

// Where an install leaves its removal: the installed file's name (the
// entry's key), the remover's folder and path under Program Files, and the
// entry's two command lines. 255 characters and a NUL each.
struct RemovalPaths {
    bool forEveryone; // else for the current user: under the user's programs folder, the entry under HKCU
    char fileName[256];
    char removersFolder[256]; // the one for every remover: Program Files\Screen Savers
    char removerFolder[256];
    char removerPath[256];
    char uninstallString[256];
    char quietUninstallString[256];
    // The folder under removersFolder where an install made before names
    // were folded (installedFileFolderName) left the remover: that of the
    // name as it is written. Empty where it is the remover's own.
    char formerFolderName[9];
};

// Composes them for the installed file `fileName` ("Ocean Waves.scr"),
// for everyone (the remover under Program Files) or for the current user
// (under the user's programs folder, where the saver goes too). False when
// any would not fit: the package is then damaged.
bool composeRemovalPaths(const char *fileName, bool forEveryone, RemovalPaths *paths);

// The write step's part after the file is in place: the remover, then the
// entry (its icon the file at `displayIcon`, written as "<path>,0"), each
// asking Retry/Cancel when it fails, then what an earlier install left in
// the former folder. False once the user cancelled (*stopped is
// WriteCancelled).
bool leaveRemoval(const ContainerHeader &header, const RemovalPaths &paths, const char *displayIcon,
                  RouteOutcome *stopped);

// How a removal of either kind begins, once its paths are composed: the
// remover's copy only removes the remover, once the removal has ended
// (Removed); another run for the same installed file ends this one
// (AnotherRun). Written when the removal goes on.
RouteOutcome beginRemoval(const RemovalPaths &paths, RunMode mode);

// Deletes the file, asking Retry/Cancel while it cannot be (a file not
// there is gone already). False once the user cancelled.
bool deleteAskingOnFailure(const char *path);

// The removal's part after the installed file is gone: the entry, then the
// remover itself once this run (and, for a write step, the one that
// started it) has ended. WriteCancelled when the user cancelled a box,
// Written otherwise.
RouteOutcome removeEntryAndRemover(const RemovalPaths &paths);
