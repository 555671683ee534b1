// Replacing a file through a temporary one in the same folder.
#include "system/file_replace.h"

#include <intrin.h>

#include "core/bounded_text.h"
#include "core/hex_text.h"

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

// Sets or clears the file's delete-on-close mark.
static bool markForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// A temporary file of the writer's own: its handle and its name.
struct Temporary {
    HANDLE file;
    char path[MAX_PATH];
};

// The temporary file's path for the target at `path`: the target's folder
// with its final separator kept (so that "C:\" stays a drive's root), or
// ".\" for a bare file name, then "ssi", eight hex digits and ".tmp". Gives
// where the digits go; null when it would not fit.
static char *composeTemporaryPath(const char *path, char (&out)[MAX_PATH]) {
    size_t cut = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/')
            cut = i + 1;
    const char *folder = path;
    if (cut == 0) {
        folder = ".\\";
        cut = 2;
    }
    if (cut >= MAX_PATH)
        return nullptr;
    for (size_t i = 0; i < cut; ++i)
        out[i] = folder[i];
    out[cut] = '\0';
    return appendText(out, "ssi--------.tmp") ? out + cut + 3 : nullptr;
}

// Creates a new file under a name that nobody holds (never opening an
// existing file or link) in the target's folder, for this writer alone;
// the caller marks it for deletion at once, so that if the installer ends
// before the file is put in place, by a failure, a crash or a kill, the
// system removes it.
static bool createTemporaryFile(const char *path, Temporary *temporary, uint32_t *error) {
    char *digits = composeTemporaryPath(path, temporary->path);
    if (digits == nullptr) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    // The time-stamp counter tells this run's names from other runs'; the
    // attempts step past names that exist already.
    uint32_t seed = static_cast<uint32_t>(__rdtsc());
    for (uint32_t attempt = 0; attempt < 100; ++attempt) {
        putHex(digits, seed + attempt * 0x9E3779B9u, 8);
        // It keeps what its folder gives it until it is in place, so that it
        // can always be deleted.
        temporary->file = CreateFileA(temporary->path, GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temporary->file != INVALID_HANDLE_VALUE)
            return true;
        *error = GetLastError();
        if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// Closes the temporary file so that it goes: through its deletion mark
// where that can be set again, else by its name.
static void discard(Temporary *temporary, bool marked) {
    if (!marked && !markForDeletion(temporary->file, true)) {
        CloseHandle(temporary->file);
        DeleteFileA(temporary->path);
        return;
    }
    CloseHandle(temporary->file);
}

// What a replaced file hands on to its replacement: its attributes and
// access rules (its DACL, with its inherited entries and its protection
// from inheritance), as ReplaceFile keeps them. The owner is not copied:
// only a privilege lets a program give a file to someone else, and the new
// file belongs to the one who wrote it, as any replaced file would.
struct OldFile {
    bool exists;
    DWORD attributes;
    // Large enough for any DACL (at most 64 KiB) and the descriptor's header.
    unsigned char security[0x10000 + sizeof(SECURITY_DESCRIPTOR_RELATIVE)];
};

// In .bss: 64 KiB that only a replacing write touches.
static OldFile old;

// Reads what the target has now; a target that does not exist yet leaves
// the new file as its folder makes it, with the inherited rules.
static bool readOldFile(const char *path) {
    old.attributes = GetFileAttributesA(path);
    old.exists = old.attributes != INVALID_FILE_ATTRIBUTES;
    DWORD needed;
    return !old.exists || GetFileSecurityA(path, DACL_SECURITY_INFORMATION, old.security, sizeof old.security, &needed);
}

// Gives the file in place, through its handle, what the old one had. Only
// once it is in place: a read-only attribute or rule on the temporary file
// would keep it from being deleted on a failure. The file's contents are in
// place by then, whatever this gives: a rule or attribute that cannot be
// set leaves it as its folder made it, which is how any new file starts.
static void handOnOldFile(HANDLE file) {
    if (!old.exists)
        return;
    SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, old.security);
    FILE_BASIC_INFO basic = {}; // zero times: left as they are
    basic.FileAttributes = old.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// The rename that replaces a read-only target, from Windows 10 version
// 1809 on: the information class FileRenameInfoEx, whose first field is a
// set of flags where the older class has its one "replace" byte.
constexpr FILE_INFO_BY_HANDLE_CLASS RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD RENAME_REPLACE_IF_EXISTS = 0x1;
constexpr DWORD RENAME_IGNORE_READONLY_ATTRIBUTE = 0x40;

// The older class's information with the flags in its first four bytes.
static void setRenameFlags(FILE_RENAME_INFO *info, DWORD flags) {
    unsigned char *first = reinterpret_cast<unsigned char *>(info);
    for (int i = 0; i < 4; ++i, flags >>= 8)
        first[i] = static_cast<unsigned char>(flags);
}

// Renames the open file to `path` through its handle, with the rename
// information of class `kind` whose first four bytes are `flags`. False,
// with the reason in GetLastError, also for a path that this process's
// code page does not hold.
static bool renameThrough(HANDLE file, const char *path, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags) {
    struct {
        FILE_RENAME_INFO info;
        WCHAR rest[MAX_PATH];
    } rename = {};
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, rename.info.FileName, MAX_PATH);
    if (length == 0)
        return false;
    rename.info.FileNameLength = static_cast<DWORD>((length - 1) * sizeof(WCHAR));
    setRenameFlags(&rename.info, flags);
    return SetFileInformationByHandle(file, kind, &rename, sizeof rename);
}

bool moveOpenFile(HANDLE file, const char *path) {
    return renameThrough(file, path, FileRenameInfo, 0);
}

// Renames the open file over `path`, replacing the target's directory entry
// (never writing through a link that the target may be).
static bool renameOver(HANDLE file, const char *path) {
    if (renameThrough(file, path, RENAME_INFO_EX, RENAME_REPLACE_IF_EXISTS | RENAME_IGNORE_READONLY_ATTRIBUTE))
        return true;
    // Older systems have neither: the plain rename, with the read-only bit
    // taken off the target just before and put back should it fail.
    DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
        error != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    bool readOnly = old.exists && (old.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesA(path, old.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
        return false;
    // The older class's first byte is its "replace" flag.
    if (renameThrough(file, path, FileRenameInfo, TRUE))
        return true;
    error = GetLastError();
    if (readOnly)
        SetFileAttributesA(path, old.attributes);
    SetLastError(error);
    return false;
}

bool replaceFile(const char *path, FillFunction fill, void *context, uint32_t *error) {
    Temporary temporary;
    if (!createTemporaryFile(path, &temporary, error))
        return false;
    // Every failure from here on ends in the one path below: the file goes
    // through its mark while that is on, else the mark is set again (or the
    // file goes by its name, new, ours, and not yet in use).
    bool marked = markForDeletion(temporary.file, true);
    if (marked && fill(temporary.file, context) && FlushFileBuffers(temporary.file) && readOldFile(path)) {
        // The mark comes off only for the rename; should the rename fail,
        // it goes back on, so that nothing is left.
        marked = false;
        if (markForDeletion(temporary.file, false) && renameOver(temporary.file, path)) {
            handOnOldFile(temporary.file);
            CloseHandle(temporary.file);
            return true;
        }
    }
    *error = GetLastError();
    discard(&temporary, marked);
    return false;
}
