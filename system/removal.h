// What an install leaves for its removal, and what the removal undoes: the
// remover and its folder, the entry in the list of installed programs, the
// user's screen saver setting.
#pragma once

#include <stdint.h>

#include "core/bounded_text.h"
#include "core/container.h"

// The programs folder of the scope, a backslash and the name, into `out`:
// Program Files for everyone, the current user's own (the local
// application data's "Programs", as Windows names it) for the current user.
// As windowsPath gives its path: at most PATH_BUFFER_SIZE - 1 characters
// and the NUL. False when it would not fit or the folder is unknown (out
// may then hold a part of it).
bool programsPath(bool forEveryone, const char *name, char (&out)[COMPOSED_SIZE]);

// Creates the folder and every folder above it that is missing. True once
// it exists; false with the system's code in *error.
bool createFolders(const char *folder, uint32_t *error);

// Deletes the file. True once it is gone, also when it was not there;
// false with the code in *error (held open, no rights).
bool deleteFile(const char *path, uint32_t *error);

// Writes the remover for this package (of `header`) to `path`: its program
// and name field, tagged as its remover, through a temporary file as every
// write. False with the code in *error.
bool writeRemover(const char *path, const ContainerHeader &header, bool forEveryone, uint32_t *error);

// Deletes what an earlier install of the file `fileName` left in the
// folder `name` of `removersFolder`, a remover's folder that no entry names
// any more: its remover, the saver beside it (for the current user), then
// the folder where it is empty. What cannot go (held open) stays, as it
// would have without this.
void removeFormerRemover(const char *removersFolder, const char *name, const char *fileName);

// The values of the entry; null texts are left out.
struct UninstallEntry {
    const char *key;  // the installed file's name, "Ocean Waves.scr"
    bool forEveryone; // under HKLM; the current user's under HKCU
    const char *displayName;
    const char *displayIcon;
    const char *displayVersion;
    const char *publisher;
    uint64_t installedBytes;
    const char *uninstallString;
    const char *quietUninstallString;
};

// Writes the entry, replacing one of the same key (with the install date of
// today). False with the code in *error.
bool writeUninstallEntry(const UninstallEntry &entry, uint32_t *error);

// Removes the entry of that key, for everyone or the current user; true
// also when there was none.
bool removeUninstallEntry(const char *key, bool forEveryone, uint32_t *error);

// Whether the entry of that key is gone from the list of installed
// programs (no DisplayName, or no key at all); false while it is listed or
// its state cannot be read.
bool uninstallEntryGone(const char *key, bool forEveryone);

// Whether the user's screen saver setting names the file at `path`: the
// same path in any letter case, also where it holds short (8.3) names in
// place of long ones, as the Display control panel may write it. Asked
// before the file goes: a short name is known only while its file is there.
bool screenSaverSettingNames(const char *path);

// Clears the user's screen saver setting. The removal asks
// screenSaverSettingNames first, so that another saver chosen before it
// stays the user's choice.
void forgetScreenSaverSetting();
