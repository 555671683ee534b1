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
        temporary->file = CreateFileA(temporary->path, GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    return !old.exists ||
           GetFileSecurityA(path, DACL_SECURITY_INFORMATION, old.security, sizeof old.security, &needed);
}

// Sets the file's attributes through its handle (zero times: left as they
// are). A file's attributes are never 0: FILE_ATTRIBUTE_NORMAL stands alone.
static bool setAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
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
    setAttributes(file, old.attributes);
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
__attribute__((noinline)) static bool renameThrough(HANDLE file, const char *path, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags) {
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
// (never writing through a link that the target may be), whose attributes
// are `targetAttributes`.
static bool renameOver(HANDLE file, const char *path, DWORD targetAttributes) {
    if (renameThrough(file, path, RENAME_INFO_EX, RENAME_REPLACE_IF_EXISTS | RENAME_IGNORE_READONLY_ATTRIBUTE))
        return true;
    // Older systems have neither: the plain rename, with the read-only bit
    // taken off the target just before and put back should it fail.
    DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
        error != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    bool readOnly = (targetAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesA(path, targetAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
        return false;
    // The older class's first byte is its "replace" flag.
    if (renameThrough(file, path, FileRenameInfo, TRUE))
        return true;
    error = GetLastError();
    if (readOnly)
        SetFileAttributesA(path, targetAttributes);
    SetLastError(error);
    return false;
}

// What each replacing write puts aside: the old file, renamed beside its
// target under the temporary's name with a "k" (kept) for its last digit,
// and marked for deletion. Once the new file is in place it is let go of,
// which deletes it; once keepReplacedFiles was called it is held instead,
// so that the system deletes it when this process ends (at the run's end,
// or by a crash or a kill) unless putBackReplacedFiles returned it first. A
// target that was not there has no old file: putting it back deletes the
// new one.
struct Replaced {
    HANDLE old; // null for a target that was not there
    DWORD attributes;
    char path[MAX_PATH];
};

// A run replaces at most three files: the saver or module, the remover and
// the player's record.
static Replaced replaced[4];
static unsigned replacedCount;
static bool keeping;

void keepReplacedFiles() {
    keeping = true;
}

// Returns a file put aside to its target's name, over what is there now (the
// new file, which took its attributes), with its own attributes again, and
// lets it go. Should that fail, it stays beside the target, unmarked: an
// old file is never deleted by putting it back.
static void putBack(const Replaced &kept) {
    if (kept.old == nullptr) {
        DeleteFileA(kept.path);
        return;
    }
    if (markForDeletion(kept.old, false) && renameOver(kept.old, kept.path, kept.attributes))
        setAttributes(kept.old, kept.attributes);
    CloseHandle(kept.old);
}

// Puts the old file at `path` (see Replaced) aside before the new one takes
// its name: renamed through a handle of its own, so that a link stays a
// link, then marked, its read-only attribute off since that would refuse
// the mark. A file that cannot be marked (a running program's) is put back:
// it is refused as the rename over it would have been. False, with the
// reason in GetLastError and the old file where it was, when it cannot.
static bool putAside(const char *path, const Temporary &temporary, Replaced *kept) {
    kept->old = nullptr;
    kept->attributes = old.attributes;
    // A path too long for it is one that neither the open below nor the
    // rename into place takes: nothing is then kept or put back.
    copyText(kept->path, path);
    if (!old.exists)
        return true;
    HANDLE file = CreateFileA(path, DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char aside[MAX_PATH];
    copyText(aside, temporary.path);
    aside[boundedLength(aside, MAX_PATH) - 5] = 'k';
    if (!renameThrough(file, aside, FileRenameInfo, 0)) {
        CloseHandle(file);
        return false;
    }
    kept->old = file;
    if (setAttributes(file, FILE_ATTRIBUTE_NORMAL) && markForDeletion(file, true))
        return true;
    DWORD error = GetLastError();
    putBack(*kept);
    SetLastError(error);
    return false;
}

void putBackReplacedFiles() {
    while (replacedCount > 0)
        putBack(replaced[--replacedCount]);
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
        // it goes back on, so that nothing is left. The target's name is
        // free by then: the rename replaces nothing.
        marked = false;
        Replaced *kept = &replaced[replacedCount];
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        if (replacedCount < sizeof replaced / sizeof *replaced && markForDeletion(temporary.file, false) &&
            putAside(path, temporary, kept)) {
            if (moveOpenFile(temporary.file, path)) {
                handOnOldFile(temporary.file);
                CloseHandle(temporary.file);
                if (keeping)
                    ++replacedCount;
                else if (kept->old != nullptr)
                    CloseHandle(kept->old); // marked: the old file goes
                return true;
            }
            DWORD failure = GetLastError();
            if (kept->old != nullptr)
                putBack(*kept);
            SetLastError(failure);
        }
    }
    *error = GetLastError();
    discard(&temporary, marked);
    return false;
}
