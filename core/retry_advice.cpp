// The choice is portable, tested on the host, over the codes of
// core/windows_error_codes.h. A table rather than a switch: in the
// installer it takes half the bytes.
#include "core/retry_advice.h"

#include "core/windows_error_codes.h"

// One entry per code: the advice in the top four bits, the code (all below
// 4096) in the rest.
static constexpr uint16_t entry(RetryAdvice advice, uint32_t error) {
    return static_cast<uint16_t>(static_cast<unsigned>(advice) << 12 | error);
}

static const uint16_t ADVICE_BY_ERROR[] = {
    entry(RetryAdvice::CloseOtherPrograms, ERROR_SHARING_VIOLATION_CODE),
    entry(RetryAdvice::CloseOtherPrograms, ERROR_LOCK_VIOLATION_CODE),
    entry(RetryAdvice::CloseOtherPrograms, ERROR_USER_MAPPED_FILE_CODE),
    entry(RetryAdvice::FreeSpace, ERROR_HANDLE_DISK_FULL_CODE),
    entry(RetryAdvice::FreeSpace, ERROR_DISK_FULL_CODE),
    entry(RetryAdvice::FreeSpace, ERROR_DISK_QUOTA_EXCEEDED_CODE),
    entry(RetryAdvice::CheckAccess, ERROR_ACCESS_DENIED_CODE),
    entry(RetryAdvice::CheckAccess, ERROR_WRITE_PROTECT_CODE),
    entry(RetryAdvice::CheckAccess, ERROR_PRIVILEGE_NOT_HELD_CODE),
    entry(RetryAdvice::CheckFolder, ERROR_PATH_NOT_FOUND_CODE),
    entry(RetryAdvice::CheckFolder, ERROR_INVALID_DRIVE_CODE),
    entry(RetryAdvice::CheckFolder, ERROR_NOT_READY_CODE),
    entry(RetryAdvice::CheckFolder, ERROR_BAD_NETPATH_CODE),
    entry(RetryAdvice::CheckFolder, ERROR_DEV_NOT_EXIST_CODE),
    entry(RetryAdvice::CheckFolder, ERROR_BAD_NET_NAME_CODE),
    entry(RetryAdvice::CheckFolder, ERROR_DIRECTORY_CODE),
};

RetryAdvice retryAdviceFor(uint32_t error) {
    for (uint16_t known : ADVICE_BY_ERROR)
        if ((known & 0xFFFu) == error)
            return static_cast<RetryAdvice>(known >> 12);
    return RetryAdvice::None;
}
