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
    // There is no window 1 of no dialog: null, once the call is bound.
    return GetDlgItem(nullptr, 1) == nullptr ? 0 : 2;
}
