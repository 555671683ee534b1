// The Windows error codes that the portable code writes out as numbers
// (core/windows_error_codes.h) are the platform's own, and the Retry box's
// advice, chosen over them on the host, is the one meant for each code as
// the platform names it.
#include <gtest/gtest.h>

#include <windows.h>
#include <ntstatus.h>

#include "core/retry_advice.h"
#include "core/windows_error_codes.h"

namespace {

#define SAME_CODE(name) static_assert(name##_CODE == name, #name "_CODE is not the platform's " #name);
SAME_CODE(ERROR_FILE_NOT_FOUND)
SAME_CODE(ERROR_PATH_NOT_FOUND)
SAME_CODE(ERROR_ACCESS_DENIED)
SAME_CODE(ERROR_INVALID_DRIVE)
SAME_CODE(ERROR_WRITE_PROTECT)
SAME_CODE(ERROR_NOT_READY)
SAME_CODE(ERROR_READ_FAULT)
SAME_CODE(ERROR_SHARING_VIOLATION)
SAME_CODE(ERROR_LOCK_VIOLATION)
SAME_CODE(ERROR_HANDLE_DISK_FULL)
SAME_CODE(ERROR_BAD_NETPATH)
SAME_CODE(ERROR_DEV_NOT_EXIST)
SAME_CODE(ERROR_BAD_NET_NAME)
SAME_CODE(ERROR_FILE_EXISTS)
SAME_CODE(ERROR_DISK_FULL)
SAME_CODE(ERROR_DIRECTORY)
SAME_CODE(ERROR_PROCESS_ABORTED)
SAME_CODE(ERROR_USER_MAPPED_FILE)
SAME_CODE(ERROR_PRIVILEGE_NOT_HELD)

extern "C" ULONG WINAPI RtlNtStatusToDosError(NTSTATUS status);

// MinGW-w64's headers give the full disk quota's code no name: it is the
// code that the system gives for that status.
TEST(WindowsErrorCodes, TheQuotaCodeIsTheSystemsForAFullQuota) {
    EXPECT_EQ(RtlNtStatusToDosError(STATUS_DISK_QUOTA_EXCEEDED), ERROR_DISK_QUOTA_EXCEEDED_CODE);
}

TEST(RetryAdvice, FollowsThePlatformsNamesOfTheCodes) {
    struct Case {
        DWORD error;
        RetryAdvice advice;
    } cases[] = {
        {ERROR_SHARING_VIOLATION, RetryAdvice::CloseOtherPrograms},
        {ERROR_LOCK_VIOLATION, RetryAdvice::CloseOtherPrograms},
        {ERROR_USER_MAPPED_FILE, RetryAdvice::CloseOtherPrograms},
        {ERROR_HANDLE_DISK_FULL, RetryAdvice::FreeSpace},
        {ERROR_DISK_FULL, RetryAdvice::FreeSpace},
        {RtlNtStatusToDosError(STATUS_DISK_QUOTA_EXCEEDED), RetryAdvice::FreeSpace},
        {ERROR_ACCESS_DENIED, RetryAdvice::CheckAccess},
        {ERROR_WRITE_PROTECT, RetryAdvice::CheckAccess},
        {ERROR_PRIVILEGE_NOT_HELD, RetryAdvice::CheckAccess},
        {ERROR_PATH_NOT_FOUND, RetryAdvice::CheckFolder},
        {ERROR_INVALID_DRIVE, RetryAdvice::CheckFolder},
        {ERROR_NOT_READY, RetryAdvice::CheckFolder},
        {ERROR_BAD_NETPATH, RetryAdvice::CheckFolder},
        {ERROR_DEV_NOT_EXIST, RetryAdvice::CheckFolder},
        {ERROR_BAD_NET_NAME, RetryAdvice::CheckFolder},
        {ERROR_DIRECTORY, RetryAdvice::CheckFolder},
        {ERROR_FILE_NOT_FOUND, RetryAdvice::None},
        {ERROR_CRC, RetryAdvice::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(retryAdviceFor(c.error), c.advice) << "error " << c.error;
}

} // namespace
