// The remover, the entry and the screen saver setting over the Win32 API.
#include "system/removal.h"

#include <windows.h>
#include <shlobj.h>

#include "core/bounded_text.h"
#include "core/own_path.h"
#include "core/remover_image.h"
#include "core/uninstall_entry.h"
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
        if (SHGetFolderPathA(nullptr, which | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
            return false;
    }
    return copyTextInto(out, PATH_BUFFER_SIZE, folder) && appendTextInto(out, PATH_BUFFER_SIZE, middle) &&
           appendTextInto(out, PATH_BUFFER_SIZE, name);
}

bool programsPath(bool forEveryone, const char *name, char (&out)[COMPOSED_SIZE]) {
    return knownFolderPath(forEveryone ? CSIDL_PROGRAM_FILES : CSIDL_LOCAL_APPDATA, forEveryone ? "\\" : "\\Programs\\",
                           name, out);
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

// The names of the entry's values, one text, in the order writeUninstallEntry
// sets them: DisplayName first, which the list of installed programs needs.
static const char ENTRY_VALUE_NAMES[] =
    "DisplayName\0DisplayIcon\0DisplayVersion\0Publisher\0InstallDate\0"
    "UninstallString\0QuietUninstallString\0EstimatedSize\0NoModify\0NoRepair";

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
    const char *const texts[] = {
        entry.displayName,     entry.displayIcon,         entry.displayVersion, entry.publisher, date,
        entry.uninstallString, entry.quietUninstallString};
    const DWORD numbers[] = {estimatedSizeKiB(entry.installedBytes), 1, 1};
    const char *name = ENTRY_VALUE_NAMES;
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

bool uninstallEntryGone(const char *key, bool forEveryone) {
    // The first of the names is the text "DisplayName": an entry without
    // it is listed nowhere. Any other answer (no rights, a damaged key)
    // keeps the entry as there.
    char path[512];
    return entryPath(key, path) && RegGetValueA(rootFor(forEveryone), path, ENTRY_VALUE_NAMES, RRF_RT_ANY, nullptr,
                                                nullptr, nullptr) == ERROR_FILE_NOT_FOUND;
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
