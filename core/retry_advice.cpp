// The Windows error codes are written out as numbers, so that the choice
// stays portable and is tested on the host; a test under Windows checks
// them against the system's own names. A table rather than a switch: in
// the installer it takes half the bytes.
#include "core/retry_advice.h"

// One entry per code: the advice in the top four bits, the code (all below
// 4096) in the rest.
static constexpr uint16_t entry(RetryAdvice advice, uint16_t error) {
    return static_cast<uint16_t>(static_cast<unsigned>(advice) << 12 | error);
}

static const uint16_t ADVICE_BY_ERROR[] = {
    entry(RetryAdvice::CloseOtherPrograms, 32),   // ERROR_SHARING_VIOLATION
    entry(RetryAdvice::CloseOtherPrograms, 33),   // ERROR_LOCK_VIOLATION
    entry(RetryAdvice::CloseOtherPrograms, 1224), // ERROR_USER_MAPPED_FILE: mapped into a program's memory
    entry(RetryAdvice::FreeSpace, 39),            // ERROR_HANDLE_DISK_FULL
    entry(RetryAdvice::FreeSpace, 112),           // ERROR_DISK_FULL
    entry(RetryAdvice::FreeSpace, 1295),          // ERROR_DISK_QUOTA_EXCEEDED
    entry(RetryAdvice::CheckAccess, 5),           // ERROR_ACCESS_DENIED
    entry(RetryAdvice::CheckAccess, 19),          // ERROR_WRITE_PROTECT
    entry(RetryAdvice::CheckAccess, 1314),        // ERROR_PRIVILEGE_NOT_HELD
    entry(RetryAdvice::CheckFolder, 3),           // ERROR_PATH_NOT_FOUND
    entry(RetryAdvice::CheckFolder, 15),          // ERROR_INVALID_DRIVE
    entry(RetryAdvice::CheckFolder, 21),          // ERROR_NOT_READY: no disk in the drive
    entry(RetryAdvice::CheckFolder, 53),          // ERROR_BAD_NETPATH
    entry(RetryAdvice::CheckFolder, 55),          // ERROR_DEV_NOT_EXIST: the network drive went away
    entry(RetryAdvice::CheckFolder, 67),          // ERROR_BAD_NET_NAME
    entry(RetryAdvice::CheckFolder, 267),         // ERROR_DIRECTORY: the folder is not there
};

RetryAdvice retryAdviceFor(uint32_t error) {
    for (uint16_t known : ADVICE_BY_ERROR)
        if ((known & 0xFFFu) == error)
            return static_cast<RetryAdvice>(known >> 12);
    return RetryAdvice::None;
}
