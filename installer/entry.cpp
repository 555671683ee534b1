// The Windows GUI entry point: a few named steps; the exit status is
// runInstaller's.
#include <windows.h>

#include "core/bounded_text.h"
#include "installer/run_installer.h"
#include "system/services.h"
#include "system/window_libraries.h"

// DLLs that the shell and the dialogs load by name, which the loader would
// otherwise look for beside the package first where the search cannot be
// restricted (a list of texts, the last ended by an empty name: see
// nextListedText). Each, and who loads it:
// - uxtheme: the visual style of the dialogs and boxes (common controls 6);
// - userenv: the user's profile folders, for the shell's known folders;
// - setupapi: the shell, when it starts and for its requests;
// - apphelp: the application compatibility checks of the shell's starts;
// - propsys: the shell's property system, in ShellExecuteEx;
// - dwmapi: the window manager's composition, for the visual style;
// - cryptbase: advapi32's random numbers, for COM's set-up;
// - oleacc: the accessibility of the common controls;
// - clbcatq: COM's class catalogue, for the shell's handlers;
// - version: the version information that the shell and apphelp read;
// - ntmarta: advapi32's access rules, when a replaced file keeps the old
//   one's security.
static const char PRELOADED_DLLS[] =
    "uxtheme\0userenv\0setupapi\0apphelp\0propsys\0dwmapi\0"
    "cryptbase\0oleacc\0clbcatq\0version\0ntmarta\0";

// Loads each of them by its full path in the system folder, so that a
// later load by name finds the one already loaded.
static void preloadFromSystemFolder() {
    for (const char *name = PRELOADED_DLLS; *name != '\0'; name = nextListedText(name)) {
        char path[COMPOSED_SIZE];
        // A DLL that is not there, or a path that would not fit, is skipped.
        // Altered search: the DLL's own imports are looked for beside it,
        // in the system folder, not beside the package.
        if (systemPath(name, path) && appendText(path, ".dll"))
            LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
}

// Windows Vista is 6.0 (the manifest's supportedOS list makes the version
// true up to 10): the low word holds the major version in its low byte and
// the minor in its high one. There the restricted search, where an update
// added it, makes shell objects fail to load.
static bool isVista() {
    return LOWORD(GetVersion()) == 0x0006;
}

// A downloaded installer runs from a folder full of other downloads, so DLLs
// may come from the system folder only. SetDefaultDllDirectories is looked
// up at run time: systems without it (and Vista) still start, and there
// the DLLs that would be looked for beside the package are loaded from the
// system folder first.
static void restrictDllSearchToSystemFolder() {
    if (isVista()) {
        preloadFromSystemFolder();
        return;
    }
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    // Loaded in every process (this program imports from it): its handle
    // needs no load, nor an import of LoadLibraryA. The name without
    // ".dll", which the lookup adds.
    HMODULE kernel = GetModuleHandleA("kernel32");
    auto setDefaultDllDirectories =
        kernel == nullptr ? nullptr
                          : reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                                reinterpret_cast<void *>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories == nullptr || !setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        preloadFromSystemFolder();
}

// The own path and what the rest of the line asks for, into the run state.
// A token too long for ownPath leaves it empty, and the open then fails.
static void readCommandLine() {
    const char *commandLine = GetCommandLineA();
    parseOwnPath(commandLine, run.route.ownPath);
    run.route.mode = runModeOf(commandLine, &run.shownFile, run.route.copyHandles);
    run.route.switches = readSwitches(commandLine);
}

// The program's entry point, in place of the C run-time's start-up, which
// brings nothing this program uses: there are no constructors to run, no
// arguments to split and no run-time to set up. The own path comes from the
// full command line, which still holds the program's path. The process
// ends here, with runInstaller's exit status.
extern "C" void installerEntry() {
    guardWindowLibraries();
    // A missing disk or an unreadable drive is an error the installer
    // reports, not a system prompt.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    restrictDllSearchToSystemFolder();
    readCommandLine();
    // Every run but the write step shows a window or a box, or asks the
    // shell; the write step loads what it needs when it shows one.
    if (run.route.mode != RunMode::WriteStep)
        loadWindowLibraries();
    TokenRights rights = tokenRights();
    run.route.elevated = rights.elevated;
    run.canElevate = rights.canElevate;
    ExitProcess(static_cast<UINT>(runInstaller()));
}
