// Replacing a file through a temporary one in the same folder.
#include "system/file_replace.h"

#include "core/bounded_text.h"

bool writeExactly(HANDLE file, const unsigned char *bytes, uint32_t count) {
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

// The temporary file is the writer's alone while it is filled: no sharing.
static bool fillTemporaryFile(const char *temporary, FillFunction fill, void *context) {
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = fill(file, context) && FlushFileBuffers(file);
    DWORD error = GetLastError();
    bool closed = CloseHandle(file);
    SetLastError(error);
    return written && closed;
}

bool replaceFile(const char *path, FillFunction fill, void *context, uint32_t *error) {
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
    if (fillTemporaryFile(temporary, fill, context) &&
        MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = GetLastError();
    DeleteFileA(temporary);
    return false;
}
