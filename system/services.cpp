// File, path and process services over the Win32 API ("A" calls: the
// installer's paths are in this process's code page).
#include "system/services.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "core/bounded_text.h"
#include "core/own_path.h"
#include "system/current_process.h"
#include "system/file_replace.h"
#include "system/open_file.h"
#include "system/package_file.h"

// Files these services open for reading stay shareable: other programs may
// read, write or rename them while they are open.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

static void *allocate(size_t size) {
    return LocalAlloc(LMEM_FIXED, size);
}

static bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// "X:\" (or "X:/"): a drive's root.
static bool isDriveRoot(const char *path) {
    return path[0] != '\0' && path[1] == ':' && isSeparator(path[2]) && path[3] == '\0';
}

// Answers as the C run-time's file-status query did, without that run-time:
// a name with a wildcard matches nothing, whatever the attribute query
// would make of it, and a name with a trailing separator counts only when
// it is a drive's root.
bool fileExists(const char *path) {
    size_t length = 0;
    for (; path[length] != '\0'; ++length)
        if (path[length] == '?' || path[length] == '*')
            return false;
    if (length == 0 || (isSeparator(path[length - 1]) && !isDriveRoot(path)))
        return false;
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Out of line: its seven arguments would be copied into both readers.
__attribute__((noinline)) static HANDLE openForReading(const char *path) {
    return CreateFileA(path, GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int64_t lengthOfOpenFile(HANDLE file) {
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0)
        return -1;
    return size.QuadPart;
}

bool fileHasLength(const char *path, uint64_t length, uint32_t *error) {
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    bool same = lengthOfOpenFile(file) == static_cast<int64_t>(length);
    CloseHandle(file);
    *error = same ? 0 : ERROR_FILE_INVALID;
    return same;
}

static bool readExactly(HANDLE file, unsigned char *buffer, uint32_t count) {
    while (count > 0) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, count, &got, nullptr) || got == 0)
            return false;
        buffer += got;
        count -= got;
    }
    return true;
}

unsigned char *readFileOfLength(const char *path, uint32_t length, uint32_t *error) {
    *error = 0;
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        // A folder of that name refuses the open: it is there, and no file.
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            *error = 0;
        return nullptr;
    }
    // The length is taken from the open file itself, so that it cannot
    // change between measuring and reading.
    unsigned char *buffer = nullptr;
    if (lengthOfOpenFile(file) == static_cast<int64_t>(length)) {
        buffer = static_cast<unsigned char *>(allocate(length > 0 ? length : 1));
        if (buffer == nullptr)
            *error = ERROR_NOT_ENOUGH_MEMORY;
        else if (!readExactly(file, buffer, length)) {
            *error = GetLastError();
            buffer = nullptr; // cut short while read: no file of that length; the memory goes with the process
        }
    }
    CloseHandle(file);
    return buffer;
}

// What writeWholeFile puts into the temporary file.
struct MemoryContents {
    const unsigned char *bytes;
    uint32_t count;
};

static bool fillFromMemory(HANDLE temporary, void *context) {
    const MemoryContents *contents = static_cast<const MemoryContents *>(context);
    return writeExactly(temporary, contents->bytes, contents->count);
}

// Out of line: the link-time optimiser would copy the contents' record and
// the call into each of the three writers.
__attribute__((noinline)) bool writeWholeFile(const char *path, const void *bytes, uint32_t count, uint32_t *error) {
    MemoryContents contents = {static_cast<const unsigned char *>(bytes), count};
    return replaceFile(path, fillFromMemory, &contents, error);
}

typedef UINT(WINAPI *FolderFunction)(LPSTR, UINT);

// The folder that `folderOf` gives, a backslash and the name.
static bool folderPath(FolderFunction folderOf, const char *name, char (&out)[COMPOSED_SIZE]) {
    UINT length = folderOf(out, PATH_BUFFER_SIZE);
    // 0 is a failure; PATH_BUFFER_SIZE or more is the size it would need.
    return length != 0 && length < PATH_BUFFER_SIZE && appendTextInto(out, PATH_BUFFER_SIZE, "\\") &&
           appendTextInto(out, PATH_BUFFER_SIZE, name);
}

bool windowsPath(const char *name, char (&out)[COMPOSED_SIZE]) {
    return folderPath(GetWindowsDirectoryA, name, out);
}

bool systemPath(const char *name, char (&out)[COMPOSED_SIZE]) {
    return folderPath(GetSystemDirectoryA, name, out);
}

// The token's elevation type, TokenElevationTypeDefault when it cannot be
// read. For a filtered token (TokenElevationTypeLimited) *linked is its
// full token, null when that cannot be had; otherwise it is not set.
static TOKEN_ELEVATION_TYPE elevationType(HANDLE *linked) {
    HANDLE token;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    if (!OpenProcessToken(currentProcess(), TOKEN_QUERY, &token))
        return type;
    DWORD size;
    if (!GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size))
        type = TokenElevationTypeDefault;
    if (type == TokenElevationTypeLimited &&
        !GetTokenInformation(token, TokenLinkedToken, linked, sizeof *linked, &size))
        *linked = nullptr;
    CloseHandle(token);
    return type;
}

// The Administrators group, S-1-5-32-544: a fixed identifier, laid out as
// the system's SID record with its two sub-authorities.
static const struct {
    BYTE revision;
    BYTE subAuthorityCount;
    BYTE authority[6];
    DWORD subAuthority[2];
} ADMINISTRATORS = {SID_REVISION, 2, {0, 0, 0, 0, 0, 5}, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};

// Whether a token (nullptr: the thread's or the process's own) holds the
// Administrators group. For the process's own that is what the shell's
// IsUserAnAdmin tells, which is this same check.
static bool holdsAdministrators(HANDLE token) {
    BOOL member = FALSE;
    // The check only reads the identifier.
    if (!CheckTokenMembership(token, const_cast<void *>(static_cast<const void *>(&ADMINISTRATORS)), &member))
        member = FALSE;
    return member;
}

// One look at the token answers both: where it is not filtered, the
// rights it has are the rights its user can have.
TokenRights tokenRights() {
    HANDLE linked;
    TOKEN_ELEVATION_TYPE type = elevationType(&linked);
    if (type == TokenElevationTypeLimited) {
        // A filtered token is never elevated; its user can elevate when its
        // full token holds the group.
        bool member = linked != nullptr && holdsAdministrators(linked);
        if (linked != nullptr)
            CloseHandle(linked);
        return {false, member};
    }
    // No split token: the rights are the groups it holds.
    bool administrator = type == TokenElevationTypeFull || holdsAdministrators(nullptr);
    return {administrator, administrator};
}

// What every shell request here asks for: no error boxes of the shell's
// (as ShellExecute: the installer's own boxes say what went wrong, where
// anything does), and finished with before it returns, since the installer
// may end right after. Shell handlers may be COM objects; a failure to set
// COM up only means that it was set up already.
static ULONG prepareShellRequest(ULONG mask) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    return mask | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
}

void shellOpen(const char *target, const char *parameters) {
    SHELLEXECUTEINFOA request = {};
    request.cbSize = sizeof request;
    request.fMask = prepareShellRequest(0);
    request.lpVerb = "open";
    request.lpFile = target;
    request.lpParameters = parameters;
    // What it starts runs in the system folder, not in the package's (a
    // download folder, where a DLL loaded by name might have been put).
    char systemFolder[COMPOSED_SIZE];
    if (systemPath("", systemFolder))
        request.lpDirectory = systemFolder;
    request.nShow = SW_SHOW;
    // What the shell starts inherits this process's error mode, in which a
    // missing disk is no prompt: it gets the system's default instead.
    UINT installerMode = SetErrorMode(0);
    // The shell's answer is deliberately not looked at: the installer goes on
    // whether or not the request succeeded.
    ShellExecuteExA(&request);
    SetErrorMode(installerMode);
}

// The path that the handle's file really has, with the drive and folders as
// every session sees them (a drive made with SUBST is resolved, a mapped
// network drive becomes its share), and without the "\\?\" prefix that
// the shell does not take. False when it cannot be had or does not fit.
static bool finalPathOf(HANDLE file, WCHAR (&path)[1024]) {
    DWORD length = GetFinalPathNameByHandleW(file, path, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= 1024)
        return false;
    // "\\?\UNC\server\share" is "\\server\share"; "\\?\C:\..." is "C:\...": the
    // long prefix is the first four characters of the other.
    static const WCHAR UNC_PREFIX[] = L"\\\\?\\UNC\\";
    DWORD same = 0;
    while (same < 8 && path[same] == UNC_PREFIX[same])
        ++same;
    DWORD cut = same == 8 ? 6 : same >= 4 ? 4 : 0;
    if (cut == 6)
        path[6] = L'\\';
    for (DWORD i = cut; i <= length; ++i)
        path[i - cut] = path[i];
    return true;
}

ElevatedRun runPackageElevated(const char *arguments, uint32_t *status, uint32_t *error) {
    static WCHAR path[1024];
    if (!finalPathOf(packageFileHandle(), path)) {
        DWORD failure = GetLastError();
        *error = failure == NO_ERROR ? ERROR_FILENAME_EXCED_RANGE : failure;
        return ElevatedRun::Failed;
    }
    WCHAR wideArguments[COMPOSED_SIZE];
    WCHAR *to = wideArguments;
    while ((*to++ = static_cast<unsigned char>(*arguments++)) != 0)
        ;

    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    // The user's run checked the file already: a package from the Internet
    // warns once, at its own start, not again for its elevated run.
    request.fMask = prepareShellRequest(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOZONECHECKS);
    request.lpVerb = L"runas";
    request.lpFile = path;
    request.lpParameters = wideArguments;
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request)) {
        *error = GetLastError();
        return *error == ERROR_CANCELLED ? ElevatedRun::Declined : ElevatedRun::Failed;
    }
    // A status that cannot be read is none of the write step's: the user's
    // run takes it for one that did not run to its end.
    DWORD code = 0;
    WaitForSingleObject(request.hProcess, INFINITE);
    GetExitCodeProcess(request.hProcess, &code);
    CloseHandle(request.hProcess);
    *status = code;
    return ElevatedRun::Finished;
}

int replaceSelfWith(const char *programPath, char *commandLine) {
    if (GetFileAttributesA(programPath) == INVALID_FILE_ATTRIBUTES)
        return -1;
    // In its own folder, with its final backslash ("C:\" stays a drive's
    // root), not in the package's: a program that loads a DLL by name
    // would find one put into the download folder.
    char folder[COMPOSED_SIZE];
    if (!copyText(folder, programPath))
        return -1;
    size_t cut = 0;
    for (size_t i = 0; folder[i] != '\0'; ++i)
        if (folder[i] == '\\')
            cut = i + 1;
    folder[cut] = '\0';
    return startProgram(programPath, commandLine, cut != 0 ? folder : nullptr) ? 0 : -1;
}

bool startProgram(const char *programPath, char *commandLine, const char *folder) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The program gets the system's default error mode, not the
    // installer's own, in which a missing disk is no prompt.
    if (!CreateProcessA(programPath, commandLine, nullptr, nullptr, TRUE, CREATE_DEFAULT_ERROR_MODE, nullptr, folder,
                        &startup, &process))
        return false;
    // The installer does not wait for the program it started.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
