// The functions that the program calls in user32, shell32 and ole32, bound
// at run time instead of by the loader. Starting those libraries is most of
// what a process start costs here (under Wine about 35 ms and 6 MiB of the
// write step's 85 ms and 15 MiB), and the write step needs them only for a
// box or its progress window.
//
// The calls stay as the compiler writes them for any import, through the
// pointer named __imp_<function>: those pointers are this file's slots,
// filled in by loadWindowLibraries, in place of import address table
// entries. Compiled outside the link-time optimiser, so that the slots keep
// the names that the assembler gives them below.
#include "core/late_libraries.h"

#include <windows.h>

#include "core/bounded_text.h"

// What is bound: each function with its slot's index, library by library.
#define USER32_FUNCTIONS(F)                                                                                            \
    F(CreateDialogParamA, 0) F(DestroyWindow, 1) F(DialogBoxParamA, 2) F(DispatchMessageA, 3) F(EndDialog, 4)          \
        F(EnumWindows, 5) F(GetDlgItem, 6) F(GetWindowRect, 7) F(GetWindowThreadProcessId, 8) F(IsDialogMessageA, 9)   \
            F(IsWindowVisible, 10) F(MessageBoxA, 11) F(MoveWindow, 12) F(PeekMessageA, 13)                            \
                F(SendDlgItemMessageA, 14) F(SetForegroundWindow, 15) F(SetWindowTextA, 16) F(wsprintfA, 17)
#define SHELL32_FUNCTIONS(F) F(SHGetFolderPathA, 18) F(ShellExecuteExA, 19) F(ShellExecuteExW, 20)
#define OLE32_FUNCTIONS(F) F(CoInitializeEx, 21)
#define LATE_FUNCTIONS(F) USER32_FUNCTIONS(F) SHELL32_FUNCTIONS(F) OLE32_FUNCTIONS(F)

// Each library's name (LoadLibrary adds ".dll"), then its functions, each
// ended by a NUL, the list ended by an empty name; the last library by an
// empty name too. One text: a table of pointers to names would be absolute
// addresses, which the image has none of.
#define LATE_NAME(function, index) #function "\0"
static const char LATE_IMPORTS[] = "user32\0" USER32_FUNCTIONS(LATE_NAME) "\0"
                                   "shell32\0" SHELL32_FUNCTIONS(LATE_NAME) "\0"
                                   "ole32\0" OLE32_FUNCTIONS(LATE_NAME) "\0";

// The indices count up from 0 in the order of the names.
#define LATE_INDEX(function, index) index,
constexpr int LATE_INDICES[] = {LATE_FUNCTIONS(LATE_INDEX)};
constexpr int LATE_IMPORT_COUNT = sizeof LATE_INDICES / sizeof LATE_INDICES[0];
constexpr bool indicesCountUp() {
    for (int i = 0; i < LATE_IMPORT_COUNT; ++i)
        if (LATE_INDICES[i] != i)
            return false;
    return true;
}
static_assert(indicesCountUp(), "each function's slot index is its place in the list");

extern "C" FARPROC lateSlots[LATE_IMPORT_COUNT];
FARPROC lateSlots[LATE_IMPORT_COUNT];

// __imp_<function> is the slot at its index.
#define LATE_SLOT(function, index) ".globl __imp_" #function "\n.set __imp_" #function ", lateSlots + 8 * " #index "\n"
asm(LATE_FUNCTIONS(LATE_SLOT));

void loadWindowLibraries() {
    static bool loaded;
    if (loaded)
        return;
    FARPROC *slot = lateSlots;
    for (const char *name = LATE_IMPORTS; *name != '\0'; name = nextListedText(name)) {
        // By name, as the loader would: the DLL search is restricted to the
        // system folder (entry.cpp), and where it cannot be, these three are
        // among the system's known DLLs, which are only ever loaded from
        // there.
        HMODULE library = LoadLibraryExA(name, nullptr, 0);
        for (name = nextListedText(name); *name != '\0'; name = nextListedText(name)) {
            *slot = library == nullptr ? nullptr : GetProcAddress(library, name);
            if (*slot++ == nullptr)
                ExitProcess(1);
        }
    }
    loaded = true;
}
