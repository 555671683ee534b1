// The Windows GUI entry point: a few named steps; the exit status is
// runInstaller's.
#include <windows.h>

#include "installer/run_installer.h"

// A downloaded installer runs from a folder full of other downloads, so DLLs
// may come from the system folder only. SetDefaultDllDirectories is looked
// up at run time: systems without it still start.
static void restrictDllSearchToSystemFolder() {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr)
        return;
    auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void *>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories != nullptr)
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// None of the four arguments is used: the own path comes from the full
// command line, which still holds the program's path.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    restrictDllSearchToSystemFolder();
    // A token too long for ownPath leaves it empty, and the read then fails.
    parseOwnPath(GetCommandLineA(), ownPath);
    return runInstaller();
}
