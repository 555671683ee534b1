// The installer's own file, opened once at start and kept open to the end
// of the run: the header and the name field are read from it before the
// dialog, the payload is copied from it after "Install".
#pragma once

#include <stdint.h>

#include "core/own_path.h"

// The user's run: opens the file that its command line names, for reading,
// sharing it with readers only: while it is open, other programs may read
// it but not write, truncate, rename or delete it. False when it cannot be
// opened or is no plain file. The copy that removes a remover opens itself
// so, sharing deletion as well (`sharingDeletion`): beside it is the handle
// that deletes it when it ends, which others may open only when they share
// deletion.
bool openPackageFile(const char *path, bool sharingDeletion = false);

// The write step's own file: opens the file of its own running image (never
// a file that its command line names) as the package file, as
// openPackageFile opens a file. False when it cannot be opened, with the
// code in *error.
bool openOwnImageFile(uint32_t *error);

// Whether the opened file's headers are those of the image that runs (but
// for the load address, which the loader may write). False when they
// differ, with *error left as it was, or when they cannot be read, with
// the code in *error.
bool isRunningImage(uint32_t *error);

// Whether the file that the running image is mapped from is, now, the one
// of identity `opened`; true where the system cannot tell.
bool isMappedImageFile(const FileIdentity &opened);

// The opened package's identity: its volume's serial number and its file
// index. False when the system cannot tell, with its code in *error.
bool packageFileIdentity(FileIdentity *identity, uint32_t *error);

// The open file's length, as its handle gives it.
uint64_t packageFileLength();

// Reads exactly `count` bytes at `offset` into buffer. False on a failure
// or when the file ends first; packageFileError then tells why.
bool readPackageFile(uint64_t offset, void *buffer, uint32_t count);

// The system's error code of the last read of the package file that failed.
uint32_t packageFileError();

// The package's first `length` bytes, in a new heap buffer (the program's
// image and name field, for a remover or the remover's copy); null when
// they cannot be had, with the reason in *error.
unsigned char *readPackageHead(uint32_t length, uint32_t *error);

// A copy's progress: `done` of `total` bytes. False stops the copy.
typedef bool (*ProgressFunction)(uint64_t done, uint64_t total);

enum class PayloadCopy {
    Written,
    Failed,           // *error holds the code of the failing call
    ChecksumMismatch, // the bytes are not those the package recorded
    Stopped,          // the user pressed Cancel in the progress window
};

// How an elevated run of the package went.
enum class ElevatedRun {
    Finished, // it ran to its end: *status holds its exit status
    Declined, // the user said no to the elevation prompt
    Failed,   // it could not be started: *error holds the system's code
};

// Runs the opened package again with administrator rights: the shell's
// "runas" (with the system's prompt where the user has none yet) on the
// opened file's final path (the drive and folders it really lies in, so
// that a drive letter of this session only still finds it) with
// `arguments` (ASCII); waits for it to end.
ElevatedRun runPackageElevated(const char *arguments, uint32_t *status, uint32_t *error);

// Replaces the file at `path` with `count` bytes of the package file from
// `offset`, copied in chunks, as writeWholeFile replaces a file: all of
// them, or the old file stays. A package that ends before `count` bytes is
// a failed write (ERROR_HANDLE_EOF), never a short file put in place. With
// `expectedChecksum`, the CRC-32C of the bytes copied must be that before
// the file is put in place; otherwise the new file goes and the old stays.
// `progressed` is told the bytes done before the first chunk (0), after
// each chunk and while the last flush runs; when it gives false (the
// progress window's Cancel) the copy stops between chunks, the old file
// kept (Stopped).
PayloadCopy writeFileFromPackage(const char *path, uint64_t offset, uint64_t count, const uint32_t *expectedChecksum,
                                 ProgressFunction progressed, uint32_t *error);
