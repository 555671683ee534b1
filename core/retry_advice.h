// What the Retry box advises after a failed write, chosen by the system's
// error code: the user can only fix what the advice names, so a full disk
// must not be met with "close the programs using it".
#pragma once

#include <stdint.h>

enum class RetryAdvice : uint8_t {
    None,               // a reason the user cannot act on: just try again
    CloseOtherPrograms, // another program holds the file open or locked
    FreeSpace,          // the drive (or the user's quota on it) is full
    CheckAccess,        // refused: a read-only file or disk, no rights, or a
                        // program running from the file
    CheckFolder,        // the folder, the drive or the network share is gone
};

// The advice for a Windows error code (the value GetLastError gave).
RetryAdvice retryAdviceFor(uint32_t error);
