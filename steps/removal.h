// What an install leaves for its removal, and the removal's steps: the
// paths, leaving the remover and the entry, and the remover's own removal.
#pragma once

#include <stdint.h>

#include "core/container.h"
#include "core/own_path.h"
#include "core/route_outcome.h"
#include "core/uninstall_entry.h"
#include "steps/route_run.h"
#include "system/removal.h"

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
    char formerFolderName[REMOVER_FOLDER_NAME_LENGTH + 1];
};

// Composes them for the installed file `fileName` ("Ocean Waves.scr"),
// for everyone (the remover under Program Files) or for the current user
// (under the user's programs folder, where the saver goes too). False when
// any would not fit: the package is then damaged.
bool composeRemovalPaths(const char *fileName, bool forEveryone, RemovalPaths *paths);

// Both routes' first step: takes the name from the package (checked, in
// this process's code page, in nameBuffer), and composes the removal's
// paths for the installed file, the name and `extension` (".scr", ".ss").
// True when all is ready; false with the outcome in *stopped (Damaged
// when any would not fit).
bool prepareRemovalPaths(const ContainerHeader &header, const char *extension, bool forEveryone, RemovalPaths *paths,
                         RouteOutcome *stopped);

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
// (AnotherRun), each in *stopped. True when the removal goes on.
bool beginRemoval(const RouteRun &run, const RemovalPaths &paths, RouteOutcome *stopped);

// Starts what removes the remover and its folder once this process (and,
// for a write step, the user's run that started it) have ended: a copy of
// the remover in the temporary folder that goes itself when it ends, and
// holds this run's claim until then. False, with the code in *error, when
// it cannot be started.
bool startRemoverRemoval(bool waitForParent, uint32_t *error);

// The copy's part: once the removal's runs have ended, and only where the
// removal removed the entry, deletes the remover, its folder, and the
// removers' folder once that is empty. A removal that stopped or was cut
// before its entry went keeps its remover, so that it can be finished.
void removeRemoverWhenDone(const RouteRun &run, const RemovalPaths &paths);

// The copy's Win32 ends: waits for the processes it was given (the run's
// copyHandles), true once they have ended; and ends the copy, deleting the
// remover and its folders first where `removeRemover`.
bool waitForRemovalRuns(const RouteRun &run);
void endRemoverCopy(const RouteRun &run, const RemovalPaths &paths, bool removeRemover);

// The removal's first step, before anything is deleted: starts the copy
// that will remove the remover once the removal has ended, asking
// Retry/Cancel when it cannot. False once the user cancelled: nothing is
// deleted then, and the entry stays.
bool startRemoverCopy(const RouteRun &run, const RemovalPaths &paths);

// The removal's last step, once the installed file is gone: the entry.
// WriteCancelled when the user cancelled its box, Written otherwise.
RouteOutcome removeEntry(const RemovalPaths &paths);
