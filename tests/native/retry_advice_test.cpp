// The Retry box's advice for the system's error codes: each reason gets the
// advice that can fix it, and a code the table does not know gets none.
#include <gtest/gtest.h>

#include <stdint.h>

#include "core/retry_advice.h"

namespace {

struct Case {
    uint32_t error;
    const char *name;
    RetryAdvice advice;
};

TEST(RetryAdvice, FitsTheReason) {
    const Case cases[] = {
        {32, "ERROR_SHARING_VIOLATION", RetryAdvice::CloseOtherPrograms},
        {33, "ERROR_LOCK_VIOLATION", RetryAdvice::CloseOtherPrograms},
        {1224, "ERROR_USER_MAPPED_FILE", RetryAdvice::CloseOtherPrograms},
        {112, "ERROR_DISK_FULL", RetryAdvice::FreeSpace},
        {39, "ERROR_HANDLE_DISK_FULL", RetryAdvice::FreeSpace},
        {1295, "ERROR_DISK_QUOTA_EXCEEDED", RetryAdvice::FreeSpace},
        {5, "ERROR_ACCESS_DENIED", RetryAdvice::CheckAccess},
        {19, "ERROR_WRITE_PROTECT", RetryAdvice::CheckAccess},
        {1314, "ERROR_PRIVILEGE_NOT_HELD", RetryAdvice::CheckAccess},
        {3, "ERROR_PATH_NOT_FOUND", RetryAdvice::CheckFolder},
        {267, "ERROR_DIRECTORY", RetryAdvice::CheckFolder},
        {15, "ERROR_INVALID_DRIVE", RetryAdvice::CheckFolder},
        {21, "ERROR_NOT_READY", RetryAdvice::CheckFolder},
        {53, "ERROR_BAD_NETPATH", RetryAdvice::CheckFolder},
        {55, "ERROR_DEV_NOT_EXIST", RetryAdvice::CheckFolder},
        {67, "ERROR_BAD_NET_NAME", RetryAdvice::CheckFolder},
    };
    for (const Case &c : cases)
        EXPECT_EQ(retryAdviceFor(c.error), c.advice) << c.name << " (" << c.error << ")";
}

TEST(RetryAdvice, IsNoneForOtherCodesEvenNearOrAliasingKnownOnes) {
    const Case cases[] = {
        {0, "ERROR_SUCCESS: a failing call that set no code", RetryAdvice::None},
        {2, "ERROR_FILE_NOT_FOUND", RetryAdvice::None},
        {38, "ERROR_HANDLE_EOF: a package that ends early", RetryAdvice::None},
        {206, "ERROR_FILENAME_EXCED_RANGE", RetryAdvice::None},
        {1392, "ERROR_FILE_CORRUPT", RetryAdvice::None},
        {4096 + 32, "sharing violation's code plus 4096", RetryAdvice::None},
        {65536 + 112, "disk full's code plus 65536", RetryAdvice::None},
        {0x80070020u, "the HRESULT form of a sharing violation", RetryAdvice::None},
        {0xFFFFFFFFu, "all bits set", RetryAdvice::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(retryAdviceFor(c.error), c.advice) << c.name << " (" << c.error << ")";
}

} // namespace
