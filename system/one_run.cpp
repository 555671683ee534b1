// One run at a time for each installed file, through a named piece of
// shared memory of the session: it exists while a run for that file lives,
// and holds the processes whose windows are that run's.
#include "system/one_run.h"

#include <windows.h>

#include "core/bounded_text.h"
#include "core/uninstall_entry.h"
#include "system/code_page.h"

struct ClaimHolders {
    DWORD userRun;
    DWORD writeStep;
};

// The first visible window of either process, in the order of the screen
// (the topmost first: a box comes before the window it belongs to), goes to
// the front.
static BOOL CALLBACK bringToFront(HWND window, LPARAM context) {
    const ClaimHolders *holders = reinterpret_cast<const ClaimHolders *>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == 0 || (process != holders->userRun && process != holders->writeStep) || !IsWindowVisible(window))
        return TRUE;
    SetForegroundWindow(window);
    return FALSE;
}

// Another run holds the file: the window it shows comes to the front,
// where it shows one (a run that hangs, a claim of another process, or of
// other rights, which this run may not read, show none). A run that nobody
// watches changes nothing on the screen.
static Claim leaveToAnotherRun(const ClaimHolders *holders, bool unattended) {
    return unattended || (holders != nullptr && !EnumWindows(bringToFront, reinterpret_cast<LPARAM>(holders)))
               ? Claim::HeldShown
               : Claim::HeldUnseen;
}

Claim claimInstalledFile(const char *fileName, bool unattended, bool writeStep, bool inherited) {
    // Named as the remover's folder is: the file name's checksum, whatever
    // its length and characters.
    char hex[REMOVER_FOLDER_NAME_LENGTH + 1];
    installedFileFolderName(fileName, hex);
    char name[32];
    copyText(name, "Local\\SaverInstall-");
    appendText(name, hex);
    // A claim that exists but may not be opened is another run's with other
    // rights (an elevated one's, whose memory only administrators may
    // open): this run ends, with no window to bring to the front. (The
    // write step, elevated, may open any.) Where the claim cannot be made
    // at all, this run goes on as before.
    SECURITY_ATTRIBUTES inheritance = {sizeof inheritance, nullptr, inherited};
    HANDLE claim =
        CreateFileMappingA(INVALID_HANDLE_VALUE, &inheritance, PAGE_READWRITE, 0, sizeof(ClaimHolders), name);
    if (claim == nullptr)
        return GetLastError() != ERROR_ACCESS_DENIED ? Claim::Claimed : leaveToAnotherRun(nullptr, unattended);
    bool heldByAnother = GetLastError() == ERROR_ALREADY_EXISTS && !writeStep;
    ClaimHolders *holders =
        static_cast<ClaimHolders *>(MapViewOfFile(claim, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(ClaimHolders)));
    if (heldByAnother)
        return leaveToAnotherRun(holders, unattended);
    if (holders == nullptr)
        return Claim::Claimed;
    // The handle stays open, and with it the claim, until the process ends.
    (writeStep ? holders->writeStep : holders->userRun) = GetCurrentProcessId();
    return Claim::Claimed;
}
