// File, path and process services over the Win32 API (ANSI calls: the
// installer's paths are in the system code page).
#include "system/services.h"

#include <windows.h>
#include <shellapi.h>
#include <sys/stat.h>

#include "core/bounded_text.h"

// Files opened for reading stay shareable: other programs may read, write or
// rename them while they are open. (The temporary file that a write fills is
// the writer's alone: it is opened without sharing.)
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

static void *allocate(size_t size) {
    return HeapAlloc(GetProcessHeap(), 0, size);
}

// The C run-time's status query: it refuses wildcards, and finds a folder
// written with a trailing backslash only when it is a drive's root.
bool fileExists(const char *path) {
    struct _stat status;
    return _stat(path, &status) == 0;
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

static bool writeExactly(HANDLE file, const unsigned char *bytes, uint32_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, count, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// The folder part of a path, with its final separator kept (so that "C:\"
// stays a drive's root), or "." for a bare file name.
static bool folderOf(const char *path, char (&folder)[MAX_PATH]) {
    size_t cut = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/')
            cut = i + 1;
    if (cut == 0)
        return copyText(folder, ".");
    if (cut >= MAX_PATH)
        return false;
    for (size_t i = 0; i < cut; ++i)
        folder[i] = path[i];
    folder[cut] = '\0';
    return true;
}

static bool fillTemporaryFile(const char *temporary, const void *bytes, uint32_t count) {
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = writeExactly(file, static_cast<const unsigned char *>(bytes), count) &&
                   FlushFileBuffers(file);
    DWORD error = GetLastError();
    bool closed = CloseHandle(file);
    SetLastError(error);
    return written && closed;
}

bool writeWholeFile(const char *path, const void *bytes, uint32_t count, uint32_t *error) {
    char folder[MAX_PATH];
    char temporary[MAX_PATH];
    if (!folderOf(path, folder)) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    // GetTempFileName creates the file under a name that nobody else holds.
    if (GetTempFileNameA(folder, "ssi", 0, temporary) == 0) {
        *error = GetLastError();
        return false;
    }
    if (fillTemporaryFile(temporary, bytes, count) &&
        MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = GetLastError();
    DeleteFileA(temporary);
    return false;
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

void shellOpen(const char *target, const char *parameters) {
    // Shell handlers may be COM objects; a failure here only means that
    // COM was set up already.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // The shell's answer is deliberately not looked at: the installer goes on
    // whether or not the request succeeded.
    ShellExecuteA(nullptr, "open", target, parameters, nullptr, SW_SHOW);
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
