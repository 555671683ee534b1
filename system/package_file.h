// The installer's own file, opened once at start and kept open to the end
// of the run: the header and the name field are read from it before the
// dialog, the payload is copied from it after "Install".
#pragma once

#include <stdint.h>

// The opened file's full path, for the write step: the same file, wherever
// that run's current directory is. Empty when it would not fit.
constexpr unsigned PACKAGE_PATH_SIZE = 260;
extern char packagePath[PACKAGE_PATH_SIZE];

// Opens the file for reading, sharing it with readers only: while it is
// open, other programs may read it but not write, truncate, rename or
// delete it. False when it cannot be opened or is no plain file.
bool openPackageFile(const char *path);

// The open file's length, as its handle gives it.
uint64_t packageFileLength();

// Reads exactly `count` bytes at `offset` into buffer. False on a failure
// or when the file ends first.
bool readPackageFile(uint64_t offset, void *buffer, uint32_t count);

enum class PayloadCopy {
    Written,
    Failed,           // *error holds the code of the failing call
    ChecksumMismatch, // the bytes are not those the package recorded
};

// How a start of the write step went.
enum class WriteStepStart {
    Finished, // it ran to its end: *status holds its exit status
    Declined, // the user said no to the elevation prompt
    Failed,   // it could not be started: *error holds the system's code
};

// Runs the opened package again, by its full path, as the write step: the
// shell's "runas" (administrator rights, with the system's prompt where the
// user has none yet) and WRITE_STEP_ARGUMENT as its only argument; waits
// for it to end.
WriteStepStart runPackageWriteStep(uint32_t *status, uint32_t *error);

// Replaces the file at `path` with `count` bytes of the package file from
// `offset`, copied in chunks, as writeWholeFile replaces a file: all of
// them, or the old file stays. A package that ends before `count` bytes is
// a failed write (ERROR_HANDLE_EOF), never a short file put in place. With
// `expectedChecksum`, the CRC-32C of the bytes copied must be that before
// the file is put in place; otherwise the new file goes and the old stays.
PayloadCopy writeFileFromPackage(const char *path, uint64_t offset, uint64_t count,
                                 const uint32_t *expectedChecksum, uint32_t *error);
