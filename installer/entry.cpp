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

// The program's entry point, in place of the C run-time's start-up, which
// brings nothing this program uses: there are no constructors to run, no
// arguments to split and no run-time to set up. The own path comes from the
// full command line, which still holds the program's path. The process
// ends here, with runInstaller's exit status.
extern "C" void installerEntry() {
    restrictDllSearchToSystemFolder();
    // A token too long for ownPath leaves it empty, and the open then fails.
    parseOwnPath(GetCommandLineA(), ownPath);
    ExitProcess(static_cast<UINT>(runInstaller()));
}
