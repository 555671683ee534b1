// The window functions that installer.exe binds at run time: a call made
// before the binding ends the process at once with its own status, which
// a test sees, and the same call after the binding works.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "system/window_libraries.h"

namespace {

DWORD runProbe(const char *when) {
    std::string commandLine = std::string("\"") + WINDOW_BINDING_PROBE + "\" " + when;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(WINDOW_BINDING_PROBE, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return GetLastError() | 0x80000000u;
    WaitForSingleObject(process.hProcess, 15000);
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST(WindowLibraries, ACallBeforeTheBindingEndsTheProcessWithItsOwnStatus) {
    EXPECT_EQ(runProbe("before"), CALLED_BEFORE_BINDING);
    EXPECT_EQ(runProbe("after"), 0u) << "the same call, bound";
}

} // namespace
