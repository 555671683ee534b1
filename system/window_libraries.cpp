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
#include "system/window_libraries.h"

#include <windows.h>
#include <intrin.h>

#include "core/bounded_text.h"

// What is bound, library by library. A function's slot is its place in
// this list: the names below and the slots' labels are both made from it.
// One function a line, which the formatter would fold.
// clang-format off
#define USER32_FUNCTIONS(F) \
    F(CreateDialogParamA) \
    F(DestroyWindow) \
    F(DialogBoxParamA) \
    F(DispatchMessageA) \
    F(EndDialog) \
    F(EnumWindows) \
    F(GetWindowRect) \
    F(GetWindowThreadProcessId) \
    F(IsDialogMessageA) \
    F(IsWindowVisible) \
    F(MessageBoxA) \
    F(MoveWindow) \
    F(PeekMessageA) \
    F(SendDlgItemMessageA) \
    F(SetForegroundWindow) \
    F(SetWindowTextA) \
    F(wsprintfA)
// clang-format on
#define SHELL32_FUNCTIONS(F) F(SHGetFolderPathA) F(ShellExecuteExA) F(ShellExecuteExW)
#define OLE32_FUNCTIONS(F) F(CoInitializeEx)
#define LATE_FUNCTIONS(F) USER32_FUNCTIONS(F) SHELL32_FUNCTIONS(F) OLE32_FUNCTIONS(F)

// Each library's name (LoadLibrary adds ".dll"), then its functions, each
// ended by a NUL, the list ended by an empty name; the last library by an
// empty name too (a list of texts: see nextListedText).
#define LATE_NAME(function) #function "\0"
static const char LATE_IMPORTS[] = "user32\0" USER32_FUNCTIONS(LATE_NAME) "\0"
                                   "shell32\0" SHELL32_FUNCTIONS(LATE_NAME) "\0"
                                   "ole32\0" OLE32_FUNCTIONS(LATE_NAME) "\0";

#define LATE_COUNT(function) +1
constexpr int LATE_IMPORT_COUNT = 0 LATE_FUNCTIONS(LATE_COUNT);

extern "C" FARPROC lateSlots[LATE_IMPORT_COUNT];
FARPROC lateSlots[LATE_IMPORT_COUNT];

// __imp_<function> is the slot at the function's place in the list: the
// assembler counts the places, 8 bytes a slot.
#define LATE_SLOT(function)                                                                                            \
    ".globl __imp_" #function "\n.set __imp_" #function ", lateSlots + lateSlot\n.set lateSlot, lateSlot + 8\n"
asm(".set lateSlot, 0\n" LATE_FUNCTIONS(LATE_SLOT));

static void WINAPI calledBeforeBinding() {
    ExitProcess(CALLED_BEFORE_BINDING);
}

void guardWindowLibraries() {
    // One string instruction for the whole list.
    __stosq(reinterpret_cast<unsigned long long *>(lateSlots), reinterpret_cast<uintptr_t>(calledBeforeBinding),
            LATE_IMPORT_COUNT);
}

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
