// The remover, the entry and the screen saver setting over the Win32 API.
#include "system/removal.h"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include "core/bounded_text.h"
#include "core/own_path.h"
#include "core/remover_image.h"
#include "core/run_state.h"
#include "core/uninstall_entry.h"
#include "system/current_process.h"
#include "system/file_replace.h"
#include "system/package_file.h"
#include "system/services.h"
#include "system/window_libraries.h"

// Program Files as the system records it, which is where the shell's
// known folder comes from too: the write step finds it without loading the
// shell (and the window libraries that come with it). False where the value
// is missing, empty, not a plain text, or too long; a text that the system
// gives is ended by its NUL.
static bool recordedProgramFiles(char (&folder)[MAX_PATH]) {
    DWORD size = sizeof folder;
    return RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                        RRF_RT_REG_SZ, nullptr, folder, &size) == ERROR_SUCCESS &&
           folder[0] != '\0';
}

// The folder that SHGetFolderPath gives for `which` (Program Files as
// recorded, where it is), `middle` (a backslash, and more) and the name.
static bool knownFolderPath(int which, const char *middle, const char *name, char (&out)[COMPOSED_SIZE]) {
    char folder[MAX_PATH];
    if (which != CSIDL_PROGRAM_FILES || !recordedProgramFiles(folder)) {
        loadWindowLibraries();
        if (SHGetFolderPathA(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
            return false;
    }
    return copyTextInto(out, PATH_BUFFER_SIZE, folder) && appendTextInto(out, PATH_BUFFER_SIZE, middle) &&
           appendTextInto(out, PATH_BUFFER_SIZE, name);
}

bool programFilesPath(const char *name, char (&out)[COMPOSED_SIZE]) {
    return knownFolderPath(CSIDL_PROGRAM_FILES, "\\", name, out);
}

bool userProgramsPath(const char *name, char (&out)[COMPOSED_SIZE]) {
    return knownFolderPath(CSIDL_LOCAL_APPDATA, "\\Programs\\", name, out);
}

bool createFolders(const char *folder, uint32_t *error) {
    // Each folder from the drive's down, at each backslash after the first.
    char path[MAX_PATH];
    if (!copyText(path, folder)) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    for (size_t i = 3;; ++i) {
        char c = path[i];
        if (c != '\\' && c != '\0')
            continue;
        path[i] = '\0';
        if (!CreateDirectoryA(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = GetLastError();
            return false;
        }
        if (c == '\0')
            return true;
        path[i] = c;
    }
}

bool deleteFile(const char *path, uint32_t *error) {
    if (DeleteFileA(path))
        return true;
    *error = GetLastError();
    return *error == ERROR_FILE_NOT_FOUND || *error == ERROR_PATH_NOT_FOUND;
}

// The package's first `length` bytes, in a new heap buffer; null when they
// cannot be had, with the reason in *error.
static unsigned char *readPackageHead(uint32_t length, uint32_t *error) {
    unsigned char *image = static_cast<unsigned char *>(HeapAlloc(GetProcessHeap(), 0, length));
    if (image != nullptr && readPackageFile(0, image, length))
        return image;
    *error = image == nullptr ? ERROR_NOT_ENOUGH_MEMORY : packageFileError();
    return nullptr;
}

bool writeRemover(const char *path, const ContainerHeader &header, bool forEveryone, uint32_t *error) {
    // The program and the name field: the package's first bytes, up to
    // where its payload begins.
    uint32_t length = header.payloadOffset + NAME_FIELD_SIZE;
    unsigned char *image = readPackageHead(length, error);
    if (image == nullptr)
        return false;
    if (!makeRemoverImage(image, length, header.payloadOffset, removerKindFor(header.kind, forEveryone))) {
        *error = packageFileError();
        return false;
    }
    return writeWholeFile(path, image, length, error);
}

void removeFormerRemover(const char *removersFolder, const char *name, const char *fileName) {
    // Each goes where it can; the results are not looked at, for nothing
    // of the new install depends on them.
    char folder[COMPOSED_SIZE];
    char path[COMPOSED_SIZE];
    if (!composeText(folder, removersFolder, "\\", name))
        return;
    if (composeText(path, folder, "\\", REMOVER_FILE))
        DeleteFileA(path);
    if (composeText(path, folder, "\\", fileName))
        DeleteFileA(path);
    RemoveDirectoryA(folder);
}

// The entry's key path under its root; false when it would not fit.
static bool entryPath(const char *key, char (&path)[512]) {
    return copyText(path, UNINSTALL_KEY_PREFIX) && appendText(path, key);
}

static HKEY rootFor(bool forEveryone) {
    return forEveryone ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Sets the text, or for none takes away what an earlier package wrote (a
// value that is not there is as good as taken away).
static LSTATUS setText(HKEY key, const char *name, const char *text) {
    if (text == nullptr) {
        // The key's own value: no subkey.
        RegDeleteKeyValueA(key, nullptr, name);
        return ERROR_SUCCESS;
    }
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                          static_cast<DWORD>(boundedLength(text, 0x7FFF) + 1));
}

static LSTATUS setNumber(HKEY key, const char *name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

bool writeUninstallEntry(const UninstallEntry &entry, uint32_t *error) {
    char path[512];
    HKEY key = nullptr;
    LSTATUS status = entryPath(entry.key, path) ? RegCreateKeyExA(rootFor(entry.forEveryone), path, 0, nullptr, 0,
                                                                  KEY_SET_VALUE, nullptr, &key, nullptr)
                                                : ERROR_FILENAME_EXCED_RANGE;
    if (status != ERROR_SUCCESS) {
        *error = static_cast<uint32_t>(status);
        return false;
    }
    SYSTEMTIME today;
    GetLocalTime(&today);
    char date[9];
    formatInstallDate(today.wYear, today.wMonth, today.wDay, date);
    // Each value is looked at; the first that fails is the reason. The
    // names are one text, in the order of the values.
    const char *const texts[] = {entry.displayName, entry.displayIcon,     entry.displayVersion, entry.publisher,
                                 date,              entry.uninstallString, entry.quietUninstallString};
    const DWORD numbers[] = {estimatedSizeKiB(entry.installedBytes), 1, 1};
    const char *name = "DisplayName\0DisplayIcon\0DisplayVersion\0Publisher\0InstallDate\0UninstallString\0"
                       "QuietUninstallString\0EstimatedSize\0NoModify\0NoRepair";
    constexpr size_t TEXTS = sizeof texts / sizeof *texts;
    status = ERROR_SUCCESS;
    for (size_t i = 0; i < TEXTS + sizeof numbers / sizeof *numbers && status == ERROR_SUCCESS; ++i) {
        status = i < TEXTS ? setText(key, name, texts[i]) : setNumber(key, name, numbers[i - TEXTS]);
        name = nextListedText(name);
    }
    RegCloseKey(key);
    *error = static_cast<uint32_t>(status);
    return status == ERROR_SUCCESS;
}

bool removeUninstallEntry(const char *key, bool forEveryone, uint32_t *error) {
    char path[512];
    if (!entryPath(key, path)) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    LSTATUS status = RegDeleteKeyA(rootFor(forEveryone), path);
    *error = static_cast<uint32_t>(status);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

static const char DESKTOP[] = "Control Panel\\Desktop";

static bool sameTextInAnyCase(const char *a, const char *b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

bool screenSaverSettingNames(const char *path) {
    // The text as it is stored (a REG_EXPAND_SZ unexpanded), ended by its
    // NUL; a value that is not there, not a text or too long names no file
    // of ours, whose paths hold at most 255 characters.
    char setting[MAX_PATH];
    DWORD size = sizeof setting;
    if (RegGetValueA(HKEY_CURRENT_USER, DESKTOP, "SCRNSAVE.EXE", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, setting, &size) != ERROR_SUCCESS)
        return false;
    // Its long form, where it leads to a file that is there: a short name
    // in it (OCEA~EVM.SCR) is another name of the long one's file. A path
    // that leads nowhere (the file gone, or a text still to expand) is
    // compared as it is.
    char named[MAX_PATH];
    DWORD length = GetLongPathNameA(setting, named, sizeof named);
    return sameTextInAnyCase(length > 0 && length < sizeof named ? named : setting, path);
}

void forgetScreenSaverSetting() {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, DESKTOP, "SCRNSAVE.EXE");
}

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

// Who may change the copy's folder of an elevated removal, and the copy in
// it: SYSTEM and the administrators; everyone else may only read and run
// it. Protected: nothing is inherited from the user's temporary folder.
static const char ADMINISTRATORS_ONLY[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;WD)";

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
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    UINT unique = GetCurrentProcessId();
    HANDLE held;
    DWORD error;
    do {
        GetTempFileNameA(temporary, "ssr", ++unique, folder);
        held = CreateDirectoryA(folder, security)
                   ? CreateFileA(folder, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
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
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE held = CreateFileA(path, GENERIC_READ | DELETE, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // One byte more than written: a longer file is not the copy either. A
    // buffer that could not be had fails the read.
    unsigned char *check = static_cast<unsigned char *>(HeapAlloc(GetProcessHeap(), 0, size + 1));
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
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    char copy[COMPOSED_SIZE];
    HANDLE heldFolder = nullptr;
    if (!waitForParent || ConvertStringSecurityDescriptorToSecurityDescriptorA(ADMINISTRATORS_ONLY, SDDL_REVISION_1,
                                                                               &security.lpSecurityDescriptor, nullptr))
        heldFolder = createCopyFolder(&security, copy);
    LocalFree(security.lpSecurityDescriptor);
    if (heldFolder == nullptr) {
        *error = GetLastError();
        return false;
    }
    uint32_t size = static_cast<uint32_t>(run.packageLength);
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
        // that its token gives its own process allow. Where the handle
        // cannot be had, the copy does not wait, and deletes the remover
        // once this process lets go of it (it tries for five seconds).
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
        started = systemPath("", systemFolder) && startProgram(copy, commandLine, systemFolder);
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
static void leaveCopyFolder(HANDLE held) {
    struct {
        FILE_RENAME_INFO info;
        WCHAR rest[MAX_PATH];
    } rename = {};
    // "...\ssrXXXX.tmp\uninstall.exe" becomes "...\ssrXXXX.tmp.uninstall.exe".
    WCHAR *name = rename.rest - (sizeof rename.info - offsetof(FILE_RENAME_INFO, FileName)) / sizeof(WCHAR);
    int length = MultiByteToWideChar(CP_ACP, 0, ownPath, -1, name, MAX_PATH);
    // The path is the one the copy was started by, which has a folder.
    int at = length;
    while (at > 0 && name[--at] != L'\\')
        ;
    name[at] = L'.';
    rename.info.FileNameLength = static_cast<DWORD>((length - 1) * sizeof(WCHAR));
    SetFileInformationByHandle(held, FileRenameInfo, &rename, sizeof rename);
}

void removeRemoverWhenDone(const char *removerPath, const char *folder, const char *parent) {
    // At most ten minutes each: the removal's runs end at once after
    // starting this; a handle that is none of theirs fails the wait, and
    // then the remover is left alone.
    for (int i = 0; i < 2; ++i)
        if (run.copyHandles[i] != 0 && WaitForSingleObject(reinterpret_cast<HANDLE>(run.copyHandles[i]), 600000) != WAIT_OBJECT_0)
            return;
    // The system lets go of a program's file a moment after its process
    // has ended.
    for (int attempt = 0; attempt < 50 && !DeleteFileA(removerPath) && GetLastError() != ERROR_FILE_NOT_FOUND;
         ++attempt)
        Sleep(100);
    // The removers' folder goes only once no other remover is in it.
    if (RemoveDirectoryA(folder))
        RemoveDirectoryA(parent);
    leaveCopyFolder(reinterpret_cast<HANDLE>(run.copyHandles[2]));
}
