// Loading and saving the player's settings record.
#include "module/player_record.h"

#include "core/bounded_text.h"
#include "core/windows_error_codes.h"
#include "system/code_page.h"
#include "system/services.h"
#include "ui/messages.h"

unsigned char *playerRecord;
char playerFolder[PLAYER_DIRECTORY_SIZE + 1];
// The path the record was loaded from, where it is saved back.
static char loadedFrom[256];

bool recordPath(char (&path)[256]) {
    return windowsPath("KORVEL.ini", path);
}

// The two codes that say a file is not there.
static bool isMissing(uint32_t error) {
    return error == ERROR_FILE_NOT_FOUND_CODE || error == ERROR_PATH_NOT_FOUND_CODE;
}

// Reads the record whole into *record. PLAYER_DETECTED once read;
// PLAYER_NOT_DETECTED for no file or one of another length; a record that
// is there but cannot be opened or read (another program holds it) gets
// the Retry/Cancel box, and PLAYER_RECORD_CANCELLED for Cancel (at once,
// with no box, when the caller does not ask).
static int readRecord(const char *path, unsigned char **record, bool askWhenHeld) {
    for (;;) {
        uint32_t error = 0;
        *record = readFileOfLength(path, PLAYER_RECORD_SIZE, &error);
        if (*record != nullptr)
            return PLAYER_DETECTED;
        if (error == 0 || isMissing(error))
            return PLAYER_NOT_DETECTED;
        // Opened or read, the failure is the same box.
        if (!askWhenHeld || !askRetryAfterFailedRead(path, error))
            return PLAYER_RECORD_CANCELLED;
    }
}

int loadPlayerRecord(bool askWhenHeld) {
    char path[256];
    if (!recordPath(path))
        return PLAYER_NOT_DETECTED;
    unsigned char *record = nullptr;
    int found = readRecord(path, &record, askWhenHeld);
    if (found != PLAYER_DETECTED)
        return found;
    // The folder must say where the player is: an empty or relative one
    // would resolve against the current directory, the download folder.
    // The folder is checked as this process reads it: in a double-byte code
    // page a backslash byte may be half of a character.
    const char *playerDirectory = playerDirectoryOf(record);
    if (playerDirectory == nullptr ||
        !convertText(CodePage::System, CodePage::Process, playerDirectory, playerFolder, sizeof playerFolder) ||
        !isAbsoluteFolder(playerFolder))
        return PLAYER_NOT_DETECTED;
    copyText(loadedFrom, path); // same size: always fits
    playerRecord = record;
    return PLAYER_DETECTED;
}

bool recordModulePath(const char *modulePath) {
    char converted[MODULE_PATH_LIMIT];
    return convertText(CodePage::Process, CodePage::System, modulePath, converted, sizeof converted) &&
           writeModulePath(playerRecord, converted);
}

// One write of the record as patched in memory: 1 once written, 0 when it
// failed and the user cancelled, -1 for Retry.
static int writeRecordOnce() {
    uint32_t error = 0;
    if (writeWholeFile(loadedFrom, playerRecord, PLAYER_RECORD_SIZE, &error))
        return 1;
    return askRetryAfterFailedWrite(loadedFrom, error) ? -1 : 0;
}

int savePlayerRecord(const char *modulePath) {
    for (;;) {
        // The player may have written the record while the module was
        // copied, or while a Retry box was open: each attempt patches the
        // record as it is then.
        int found = loadPlayerRecord();
        if (found != PLAYER_DETECTED)
            return found == PLAYER_RECORD_CANCELLED ? 0 : PLAYER_NOT_DETECTED;
        if (!recordModulePath(modulePath))
            return 0; // the same path converted before the write: not reached
        int saved = writeRecordOnce();
        if (saved >= 0)
            return saved;
    }
}

int forgetModulePath(const char *modulePath) {
    char converted[MODULE_PATH_LIMIT];
    if (!convertText(CodePage::Process, CodePage::System, modulePath, converted, sizeof converted))
        return 1; // the record cannot hold this path, so it does not name it
    for (;;) {
        int found = loadPlayerRecord();
        if (found == PLAYER_RECORD_CANCELLED)
            return 0;
        if (found != PLAYER_DETECTED || !modulePathIs(playerRecord, converted))
            return 1;
        clearModulePath(playerRecord);
        int saved = writeRecordOnce();
        if (saved >= 0)
            return saved;
    }
}
