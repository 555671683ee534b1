// A program made of installer.exe's late binding of the window functions
// and nothing else: it calls one of them, before the binding as a missed
// loadWindowLibraries would ("before"), or after it ("after").
#include <windows.h>

#include <cstring>

#include "system/window_libraries.h"

int main(int argc, char **argv) {
    guardWindowLibraries();
    if (argc > 1 && std::strcmp(argv[1], "after") == 0)
        loadWindowLibraries();
    // No window is no visible window: FALSE, once the call is bound.
    return IsWindowVisible(nullptr) == FALSE ? 0 : 2;
}
