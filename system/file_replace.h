// Replacing a file through a temporary one: the one way the services put a
// new file in place.
#pragma once

#include <windows.h>
#include <stdint.h>

// Writes the new contents into the open temporary file; false on failure,
// with the reason in GetLastError.
typedef bool (*FillFunction)(HANDLE temporary, void *context);

// Creates a new temporary file in the target's folder under a name nobody
// holds, marked for deletion while it is open; has `fill` write the
// contents; flushes it; renames it over `path` through its own handle, in
// one step (a read-only target too); and then gives it, through the same
// handle, the old file's attributes and access rules. On any failure, and
// if the process ends before the rename (a crash, a kill), the temporary
// file goes, the target stays as it was, and *error holds the code of the
// failing call.
bool replaceFile(const char *path, FillFunction fill, void *context, uint32_t *error);

// Writes exactly `count` bytes; false when the system wrote fewer.
bool writeExactly(HANDLE file, const unsigned char *bytes, uint32_t count);

// Moves the open file to `path` (in this process's code page) through its
// handle, which works where no other handle could open the file; an
// existing file at `path` is not replaced. False, with the reason in
// GetLastError, when it cannot.
bool moveOpenFile(HANDLE file, const char *path);
