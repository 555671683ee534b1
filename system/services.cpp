// File, path and process services over the Win32 API (ANSI calls: the
// installer's paths are in the system code page).
#include "system/services.h"

#include <windows.h>
#include <shellapi.h>

#include "core/bounded_text.h"
#include "core/own_path.h"
#include "system/file_replace.h"
#include "system/package_file.h"
#include "system/route_outcome.h"

// Files these services open for reading stay shareable: other programs may
// read, write or rename them while they are open.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

static void *allocate(size_t size) {
    return HeapAlloc(GetProcessHeap(), 0, size);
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

static HANDLE openForReading(const char *path) {
    return CreateFileA(path, GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

static int32_t lengthOfOpenFile(HANDLE file) {
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size))
        return -1;
    if (size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF)
        return -1;
    return static_cast<int32_t>(size.QuadPart);
}

int32_t fileLength(const char *path) {
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    int32_t length = lengthOfOpenFile(file);
    CloseHandle(file);
    return length;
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

unsigned char *readWholeFile(const char *path, int32_t *length) {
    if (length != nullptr)
        *length = -1;
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    // The length is taken from the open file itself, so that it cannot
    // change between measuring and reading.
    int32_t size = lengthOfOpenFile(file);
    unsigned char *buffer = nullptr;
    if (size >= 0)
        buffer = static_cast<unsigned char *>(allocate(size > 0 ? size : 1));
    bool complete = buffer != nullptr && readExactly(file, buffer, static_cast<uint32_t>(size));
    CloseHandle(file);
    if (!complete)
        return nullptr; // a short read is no image; the memory goes with the process
    if (length != nullptr)
        *length = size;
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

bool writeWholeFile(const char *path, const void *bytes, uint32_t count, uint32_t *error) {
    MemoryContents contents = {static_cast<const unsigned char *>(bytes), count};
    return replaceFile(path, fillFromMemory, &contents, error);
}

char *windowsPath(const char *name) {
    char *path = static_cast<char *>(allocate(PATH_BUFFER_SIZE));
    if (path == nullptr)
        return nullptr;
    UINT length = GetWindowsDirectoryA(path, PATH_BUFFER_SIZE);
    // 0 is a failure; PATH_BUFFER_SIZE or more is the size it would need.
    if (length == 0 || length >= PATH_BUFFER_SIZE)
        return nullptr;
    if (!appendTextInto(path, PATH_BUFFER_SIZE, "\\") ||
        !appendTextInto(path, PATH_BUFFER_SIZE, name))
        return nullptr;
    return path;
}

char *joinText(const char *first, const char *second) {
    char *text = static_cast<char *>(allocate(PATH_BUFFER_SIZE));
    if (text == nullptr)
        return nullptr;
    if (!copyTextInto(text, PATH_BUFFER_SIZE, first) ||
        !appendTextInto(text, PATH_BUFFER_SIZE, second))
        return nullptr;
    return text;
}

// The shell's verb on the file: no owner window, no working directory, no
// error boxes of the shell's (as ShellExecute: the installer's own boxes
// say what went wrong, where anything does), and finished with before it
// returns, since the installer may end right after.
static bool shellExecute(const char *verb, const char *file, const char *parameters, ULONG mask,
                         int show, HANDLE *process) {
    // Shell handlers may be COM objects; a failure here only means that
    // COM was set up already.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA run = {};
    run.cbSize = sizeof run;
    run.fMask = mask | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    run.lpVerb = verb;
    run.lpFile = file;
    run.lpParameters = parameters;
    run.nShow = show;
    bool done = ShellExecuteExA(&run);
    *process = run.hProcess;
    return done;
}

void shellOpen(const char *target, const char *parameters) {
    // The shell's answer is deliberately not looked at: the installer goes on
    // whether or not the request succeeded.
    HANDLE none;
    shellExecute("open", target, parameters, 0, SW_SHOW, &none);
}

WriteStepStart runPackageWriteStep(uint32_t *status, uint32_t *error) {
    // The process handle to wait on. An empty path (one too long to hold)
    // fails as a file that is not there. A run whose status cannot be read
    // counts as cancelled.
    HANDLE process;
    if (!shellExecute("runas", packagePath, WRITE_STEP_ARGUMENT, SEE_MASK_NOCLOSEPROCESS, SW_SHOWNORMAL, &process)) {
        *error = GetLastError();
        return *error == ERROR_CANCELLED ? WriteStepStart::Declined : WriteStepStart::Failed;
    }
    DWORD code = WRITE_STEP_CANCELLED;
    WaitForSingleObject(process, INFINITE);
    GetExitCodeProcess(process, &code);
    *status = code;
    return WriteStepStart::Finished;
}

static char *joinArguments(const char *const *arguments, int argumentCount) {
    size_t size = 1;
    for (int i = 0; i < argumentCount; ++i)
        size += boundedLength(arguments[i], 0x7FFF) + 1;
    char *commandLine = static_cast<char *>(allocate(size));
    if (commandLine == nullptr)
        return nullptr;
    commandLine[0] = '\0';
    for (int i = 0; i < argumentCount; ++i)
        if ((i > 0 && !appendTextInto(commandLine, size, " ")) ||
            !appendTextInto(commandLine, size, arguments[i]))
            return nullptr;
    return commandLine;
}

int replaceSelfWith(const char *programPath, const char *const *arguments, int argumentCount) {
    if (GetFileAttributesA(programPath) == INVALID_FILE_ATTRIBUTES)
        return -1;
    char *commandLine = joinArguments(arguments, argumentCount);
    if (commandLine == nullptr)
        return -1;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(programPath, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // The installer does not wait for the program it started.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
