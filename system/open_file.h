// What the services and the package file ask of a file they hold open.
#pragma once

#include <windows.h>
#include <stdint.h>

// The length of a plain file (one on a disk), or -1 when it is none or its
// size cannot be had.
int64_t lengthOfOpenFile(HANDLE file);

// The package file's handle, held by package_file.cpp for the whole run
// (null until opened).
HANDLE packageFileHandle();
