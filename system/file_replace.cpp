// Replacing a file through a temporary one in the same folder.
#include "system/file_replace.h"

#include <intrin.h>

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

// Eight hexadecimal digits of `value` after the text in `out`.
static bool appendHex(char (&out)[MAX_PATH], uint32_t value) {
    char digits[9];
    for (int i = 7; i >= 0; --i, value >>= 4)
        digits[i] = "0123456789abcdef"[value & 15];
    digits[8] = '\0';
    return appendText(out, digits);
}

// Sets or clears the file's delete-on-close mark.
static bool markForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Creates a new file under a name that nobody holds (never opening an
// existing file or link), for this writer alone, marked for deletion: if
// the installer ends before the file is put in place, by a failure, a
// crash or a kill, the system removes it.
static HANDLE createTemporaryFile(const char *folder, uint32_t *error) {
    // The time-stamp counter tells this run's names from other runs'; the
    // attempts step past names that exist already.
    uint32_t seed = static_cast<uint32_t>(__rdtsc());
    for (uint32_t attempt = 0; attempt < 100; ++attempt) {
        char temporary[MAX_PATH];
        if (!copyText(temporary, folder) || !appendText(temporary, "ssi") ||
            !appendHex(temporary, seed + attempt * 0x9E3779B9u) || !appendText(temporary, ".tmp")) {
            *error = ERROR_FILENAME_EXCED_RANGE;
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = CreateFileA(temporary, GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (markForDeletion(file, true))
                return file;
            *error = GetLastError();
            CloseHandle(file);
            DeleteFileA(temporary); // new, ours, and not yet in use
            return INVALID_HANDLE_VALUE;
        }
        *error = GetLastError();
        if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// The old file's attributes and access rules (its DACL, with its inherited
// entries and its protection from inheritance) go to its replacement, as
// ReplaceFile keeps them. The owner is not copied: only a privilege lets a
// program give a file to someone else, and the new file belongs to the one
// who wrote it, as any replaced file would. A target that does not exist
// yet leaves the new file as the folder makes it, with the inherited rules.
static bool keepAttributesAndSecurity(const char *path, HANDLE temporary) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    // Large enough for any DACL (at most 64 KiB) and the descriptor's header.
    static unsigned char security[0x10000 + sizeof(SECURITY_DESCRIPTOR_RELATIVE)];
    DWORD needed;
    FILE_BASIC_INFO basic = {}; // zero times: left as they are
    basic.FileAttributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    return GetFileSecurityA(path, DACL_SECURITY_INFORMATION, security, sizeof security, &needed) &&
           SetKernelObjectSecurity(temporary, DACL_SECURITY_INFORMATION, security) &&
           SetFileInformationByHandle(temporary, FileBasicInfo, &basic, sizeof basic);
}

// Renames the open file over `path`, replacing the target's directory entry
// (never writing through a link that the target may be).
static bool renameOver(HANDLE file, const char *path) {
    struct {
        FILE_RENAME_INFO info;
        WCHAR rest[MAX_PATH];
    } rename = {};
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, rename.info.FileName, MAX_PATH);
    if (length == 0)
        return false;
    rename.info.ReplaceIfExists = TRUE;
    rename.info.FileNameLength = static_cast<DWORD>((length - 1) * sizeof(WCHAR));
    return SetFileInformationByHandle(file, FileRenameInfo, &rename, sizeof rename);
}

bool replaceFile(const char *path, FillFunction fill, void *context, uint32_t *error) {
    char folder[MAX_PATH];
    if (!folderOf(path, folder) || (folder[0] == '.' && folder[1] == '\0' && !appendText(folder, "\\"))) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    HANDLE temporary = createTemporaryFile(folder, error);
    if (temporary == INVALID_HANDLE_VALUE)
        return false;
    // The mark comes off only for the rename; should the rename fail, it
    // goes back on, so that closing removes the file.
    bool placed = fill(temporary, context) && FlushFileBuffers(temporary) &&
                  keepAttributesAndSecurity(path, temporary) && markForDeletion(temporary, false);
    if (placed && !renameOver(temporary, path)) {
        placed = false;
        *error = GetLastError();
        markForDeletion(temporary, true);
    } else if (!placed) {
        *error = GetLastError();
    }
    CloseHandle(temporary);
    return placed;
}
