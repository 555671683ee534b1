// The running process's own handle, as the system defines it: a constant
// pseudo handle that needs no call (nor an import) to have.
#pragma once

#include <windows.h>

inline HANDLE currentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}
