// Loading and saving the player's settings record.
#include "module/player_record.h"

#include "core/bounded_text.h"
#include "system/code_page.h"
#include "system/route_steps.h"
#include "system/services.h"

unsigned char *playerRecord = nullptr;
char playerFolder[PLAYER_DIRECTORY_SIZE + 1];

// Where playerRecord was loaded from, and so where it is saved.
static char loadedRecordPath[256];

bool recordPath(char (&path)[256]) {
    const char *composed = windowsPath("KORVEL.ini");
    return composed != nullptr && copyText(path, composed);
}

int loadPlayerRecord() {
    char path[256];
    if (!recordPath(path))
        return PLAYER_NOT_DETECTED;
    if (fileLength(path) != static_cast<int32_t>(PLAYER_RECORD_SIZE) || !fileExists(path))
        return PLAYER_NOT_DETECTED;
    int32_t length = -1;
    unsigned char *record = readWholeFile(path, &length);
    // The file may have changed since it was measured: only a whole record
    // of the right length counts.
    if (record == nullptr || length != static_cast<int32_t>(PLAYER_RECORD_SIZE))
        return PLAYER_NOT_DETECTED;
    // The folder must say where the player is: an empty or relative one
    // would resolve against the current directory, the download folder.
    // The folder is checked as this process reads it: in a double-byte code
    // page a backslash byte may be half of a character.
    char playerDirectory[PLAYER_DIRECTORY_SIZE];
    if (!readPlayerDirectory(record, playerDirectory) ||
        !convertText(CodePage::System, CodePage::Process, playerDirectory, playerFolder,
                     sizeof playerFolder) ||
        !isAbsoluteFolder(playerFolder))
        return PLAYER_NOT_DETECTED;
    copyText(loadedRecordPath, path); // same size: always fits
    playerRecord = record;
    return PLAYER_DETECTED;
}

bool recordModulePath(const char *modulePath) {
    char converted[MODULE_PATH_LIMIT];
    return convertText(CodePage::Process, CodePage::System, modulePath, converted, sizeof converted) &&
           writeModulePath(playerRecord, converted);
}

int savePlayerRecord() {
    return writeAskingOnFailure(loadedRecordPath, playerRecord, PLAYER_RECORD_SIZE) ? 1 : 0;
}
