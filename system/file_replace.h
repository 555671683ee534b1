// Replacing a file through a temporary one: the one way the services put a
// new file in place.
#pragma once

#include <windows.h>
#include <stdint.h>

// Writes the new contents into the open temporary file; false on failure,
// with the reason in GetLastError.
typedef bool (*FillFunction)(HANDLE temporary, void *context);

// Creates a new temporary file in the target's folder, has `fill` write the
// contents, flushes it and moves it over `path` in one step. On any
// failure the temporary file is removed, the target stays as it was, and
// *error holds the code of the failing call.
bool replaceFile(const char *path, FillFunction fill, void *context, uint32_t *error);

// Writes exactly `count` bytes; false when the system wrote fewer.
bool writeExactly(HANDLE file, const unsigned char *bytes, uint32_t count);
