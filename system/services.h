// File, path and process services: the only way the routes and the start-up
// touch files, the Windows directory, the shell and other programs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/bounded_text.h"

// The longest text that windowsPath and systemPath give: 254 characters and
// the NUL.
constexpr size_t PATH_BUFFER_SIZE = 255;

// True when a file or folder of that name exists. A name with "?" or "*"
// matches nothing, and a folder written with a trailing backslash is found
// only when it is a drive's root.
bool fileExists(const char *path);

// The whole file in a new heap buffer when it is a plain file of exactly
// `length` bytes, read through one open. Null otherwise, with *error the
// system's code of the open or read that failed, or 0 when there is a file
// or folder of that name that is no file of that length.
unsigned char *readFileOfLength(const char *path, uint32_t length, uint32_t *error);

// True when the file is there and holds exactly `length` bytes; otherwise
// *error is the code of the open that failed, or ERROR_FILE_INVALID for a
// file of another length.
bool fileHasLength(const char *path, uint64_t length, uint32_t *error);

// Replaces the file with exactly these bytes, or leaves it as it was: the
// bytes go to a new temporary file in the same folder, which is flushed and
// then renamed over the target in one step, keeping the old file's
// attributes; a run that ends before leaves no temporary file. Returns false
// on any failure, with the system's error code of the failing call in *error.
bool writeWholeFile(const char *path, const void *bytes, uint32_t count, uint32_t *error);

// The Windows directory, a backslash and the name, into `out`: at most
// PATH_BUFFER_SIZE - 1 characters and the NUL. False when it would not fit
// (out may then hold a part of it).
bool windowsPath(const char *name, char (&out)[COMPOSED_SIZE]);

// The system folder (where every Windows of the NT family keeps its own
// programs), a backslash and the name, as windowsPath gives it.
bool systemPath(const char *name, char (&out)[COMPOSED_SIZE]);

// What this process's token says of administrator rights.
struct TokenRights {
    // The process holds them already: an elevated token, or (with no split
    // token: user account control off, or a standard user) one in which the
    // administrators group is enabled. A filtered administrator's token is
    // not elevated.
    bool elevated;
    // Its user can have them: an elevated token, a filtered one whose
    // linked (full) token holds the administrators group, or, with no split
    // token, the group itself. A standard user could elevate only with
    // another person's password: false.
    bool canElevate;
};
TokenRights tokenRights();

// The shell's "open" on the target with the parameters (or none), no owner
// window, the system folder as the working directory, show command 5, and
// the system's default error mode for what it starts. The result is not
// reported.
void shellOpen(const char *target, const char *parameters);

// Starts the program with this command line, used as it is (no quoting
// added), in its own folder, in the system's default error mode, without
// waiting for it.
// Returns 0 once it runs: the installer then ends at once with exit status
// 0, in its place. Returns -1, having started nothing, when nothing of that
// name exists or the process cannot be created.
int replaceSelfWith(const char *programPath, char *commandLine);

// Starts the program with this command line, in `folder` (null: this
// process's current one), inheriting the handles marked inheritable, in the
// system's default error mode, without waiting for it. False when the
// process cannot be created; the system's last error then says why.
bool startProgram(const char *programPath, char *commandLine, const char *folder);
