// The remover's copy, both of its ends: its making and start by the
// removal's last run, and its own run, which removes the remover once the
// removal's runs have ended. Win32, and so built for Windows alone; the
// host's route tests fake both ends.
#include "steps/removal.h"

#include <windows.h>

#include "core/bounded_text.h"
#include "core/own_path.h"
#include "core/uninstall_entry.h"
#include "steps/copy_folder_security.h"
#include "system/current_process.h"
#include "system/file_replace.h"
#include "system/package_file.h"
#include "system/services.h"

// The process that started this one (the user's run, for a write step),
// opened for waiting and inheritable; null when there is none any more.
static HANDLE openParentForWaiting() {
    typedef LONG(WINAPI * QueryFunction)(HANDLE, int, void *, ULONG, ULONG *);
    struct {
        LONG_PTR exitStatus;
        void *peb;
        ULONG_PTR affinity;
        LONG_PTR priority;
        ULONG_PTR id;
        ULONG_PTR parentId;
    } basic; // filled in by the query, read only when it succeeds
    // ntdll is in every process; its query is looked up rather than linked.
    auto query = reinterpret_cast<QueryFunction>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll"), "NtQueryInformationProcess")));
    if (query == nullptr || query(currentProcess(), 0, &basic, sizeof basic, nullptr) != 0)
        return nullptr;
    return OpenProcess(SYNCHRONIZE, TRUE, static_cast<DWORD>(basic.parentId));
}

// The attributes of a handle that the copy inherits (the default access
// rules), one constant for both of its handles; the system only reads it.
static const SECURITY_ATTRIBUTES INHERITED = {sizeof INHERITED, nullptr, TRUE};

static SECURITY_ATTRIBUTES *inheritable() {
    return const_cast<SECURITY_ATTRIBUTES *>(&INHERITED);
}

// The copy's folder and file: a new folder in the temporary folder,
// "ssrXXXX.tmp", with `security` from its creation on, and the remover's
// file name in it. Gives the folder's handle, for its removal once the
// copy's file has gone, which also holds it: nobody can rename or delete
// it while the handle is open. Null when it cannot be made.
static HANDLE createCopyFolder(SECURITY_ATTRIBUTES *security, char (&copy)[COMPOSED_SIZE]) {
    char temporary[MAX_PATH];
    char folder[MAX_PATH];
    // Room for the name after it; 0 (a failure) wraps round and fails too.
    if (GetTempPathA(MAX_PATH - 14, temporary) - 1 >= MAX_PATH - 15)
        return nullptr;
    // A name of the system's composing, "ssrXXXX.tmp" (four hex digits),
    // and a new folder of that name, held at once: a name that is taken
    // already (by an earlier copy, or by whoever made it first), or a
    // folder that someone moved away before it was held, is left for the
    // next name.
    UINT unique = GetCurrentProcessId();
    HANDLE held;
    DWORD error;
    do {
        // A temporary folder that is not there fails the naming (the
        // system's code then says why), and the name is not made.
        if (GetTempFileNameA(temporary, "ssr", ++unique, folder) == 0)
            return nullptr;
        held = CreateDirectoryA(folder, security)
                   ? CreateFileA(folder, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, inheritable(), OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                   : INVALID_HANDLE_VALUE;
    } while (held == INVALID_HANDLE_VALUE &&
             ((error = GetLastError()) == ERROR_ALREADY_EXISTS || error == ERROR_FILE_NOT_FOUND));
    if (held == INVALID_HANDLE_VALUE || !composeText(copy, folder, "\\", REMOVER_FILE))
        return nullptr;
    return held;
}

// Writes the image as a new file at `path` (through a temporary file, as
// every write) and opens it again, held: for reading and for its deletion
// when the copy ends, while others may only read it (a handle that could
// write would keep it from being started). The folder is held already, so
// the path can name no other file from then on; the bytes are read back
// through the handle, so what the copy starts from is what was written.
// Gives the handle, or null with the reason in *error.
static HANDLE writeHeldCopy(const char *path, const unsigned char *image, uint32_t size, uint32_t *error) {
    if (!writeWholeFile(path, image, size, error))
        return nullptr;
    HANDLE held = CreateFileA(path, GENERIC_READ | DELETE, FILE_SHARE_READ, inheritable(), OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // One byte more than written: a longer file is not the copy either. A
    // buffer that could not be had fails the read.
    unsigned char *check = static_cast<unsigned char *>(LocalAlloc(LMEM_FIXED, size + 1));
    DWORD got = 0;
    bool same = ReadFile(held, check, size + 1, &got, nullptr) && got == size;
    for (uint32_t i = 0; same && i < size; ++i)
        same = check[i] == image[i];
    if (same)
        return held;
    // Marked for deletion: whatever it holds goes.
    *error = ERROR_FILE_CORRUPT;
    CloseHandle(held);
    return nullptr;
}

bool startRemoverRemoval(bool waitForParent, uint32_t *error) {
    // The copy: this remover's own bytes, in a new folder of the temporary
    // folder. An elevated removal's copy runs with the administrator's
    // rights, from the user's own temporary folder: only administrators may
    // change its folder, and the copy is held from its writing to its end,
    // so that no program of the user's can take its place.
    // The system only reads the descriptor.
    SECURITY_ATTRIBUTES security = {
        sizeof security, waitForParent ? const_cast<void *>(static_cast<const void *>(&COPY_FOLDER_SECURITY)) : nullptr,
        FALSE};
    char copy[COMPOSED_SIZE];
    HANDLE heldFolder = createCopyFolder(&security, copy);
    if (heldFolder == nullptr) {
        *error = GetLastError();
        return false;
    }
    uint32_t size = static_cast<uint32_t>(packageFileLength());
    unsigned char *image = readPackageHead(size, error);
    HANDLE own = image != nullptr ? writeHeldCopy(copy, image, size, error) : nullptr;
    bool started = false;
    if (own != nullptr) {
        // Both held handles are marked for deletion on close, and handed to
        // the copy: the system deletes the copy's file once the copy has
        // ended and closes the handles it inherited, and its folder, which
        // the copy empties at its end (leaveCopyFolder). Nothing stays
        // behind, and nothing waits for a restart.
        // This process, for the copy to wait for, which the access rules
        // that its token gives its own process allow. Without it the copy
        // could not tell when the removal has ended: it is not started.
        // Where the parent's cannot be had, the copy does not wait for it,
        // and deletes the remover once it lets go (it tries for five
        // seconds).
        HANDLE self = OpenProcess(SYNCHRONIZE, TRUE, GetCurrentProcessId());
        HANDLE parent = waitForParent ? openParentForWaiting() : nullptr;
        uint64_t handles[REMOVER_COPY_HANDLES] = {reinterpret_cast<uint64_t>(self), reinterpret_cast<uint64_t>(parent),
                                                  reinterpret_cast<uint64_t>(own)};
        char arguments[REMOVE_REMOVER_ARGUMENTS_SIZE];
        formatRemoveRemoverArguments(handles, arguments);
        // Every piece fits: the copy's path is shorter than MAX_PATH.
        char commandLine[MAX_PATH + REMOVE_REMOVER_ARGUMENTS_SIZE + 3];
        commandLine[0] = '"';
        commandLine[1] = '\0';
        appendText(commandLine, copy);
        appendText(commandLine, "\" ");
        appendText(commandLine, arguments);
        // In the system folder: its own is held for its removal, which
        // keeps any process from making it its current folder.
        char systemFolder[COMPOSED_SIZE];
        // It inherits the removal's claim too (claimForThisRun), and holds
        // it until it has ended.
        started = self != nullptr && systemPath("", systemFolder) && startProgram(copy, commandLine, systemFolder);
        if (!started)
            *error = GetLastError();
        // Either may be null, which closing passes over.
        CloseHandle(self);
        CloseHandle(parent);
        // The copy holds its own handles now; closing these removes the
        // file and its folder only if the copy did not start.
        CloseHandle(own);
    }
    CloseHandle(heldFolder);
    return started;
}

// The copy's last step: its own file, which runs and so cannot go before
// the copy has ended, moves out of its folder into the temporary folder
// beside it, through the handle that holds it (no other could open it for
// that). The folder's handle then removes the folder, empty, when the copy
// ends, and the file's handle the file. Where the move fails, an empty
// folder stays.
static void leaveCopyFolder(HANDLE held, const char *ownPath) {
    // "...\ssrXXXX.tmp\uninstall.exe" becomes "...\ssrXXXX.tmp.uninstall.exe":
    // the path is the one the copy was started by, which ends in the
    // remover's file name after the folder's backslash (no byte of that
    // name is a backslash, whatever the code page).
    char moved[OWN_PATH_SIZE];
    copyText(moved, ownPath);
    size_t at = boundedLength(moved, sizeof moved);
    while (at > 0 && moved[--at] != '\\')
        ;
    moved[at] = '.';
    moveOpenFile(held, moved);
}

bool waitForRemovalRuns(const RouteRun &run) {
    // A handle that is none of theirs fails the wait: the remover is then
    // left alone. No time limit: a run that waits for its user (the box
    // that says the saver was removed) still runs from the remover.
    for (int i = 0; i < 2; ++i)
        if (run.copyHandles[i] != 0 &&
            WaitForSingleObject(reinterpret_cast<HANDLE>(run.copyHandles[i]), INFINITE) != WAIT_OBJECT_0)
            return false;
    return true;
}

void endRemoverCopy(const RouteRun &run, const RemovalPaths &paths, bool removeRemover) {
    if (removeRemover) {
        // The system lets go of a program's file a moment after its
        // process has ended.
        for (int attempt = 0; attempt < 50 && !DeleteFileA(paths.removerPath) && GetLastError() != ERROR_FILE_NOT_FOUND;
             ++attempt)
            Sleep(100);
        // The removers' folder goes only once no other remover is in it.
        if (RemoveDirectoryA(paths.removerFolder))
            RemoveDirectoryA(paths.removersFolder);
    }
    leaveCopyFolder(reinterpret_cast<HANDLE>(run.copyHandles[2]), run.ownPath);
}
