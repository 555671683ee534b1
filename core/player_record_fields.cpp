// The player's settings record in memory.
#include "core/player_record_fields.h"

#include "core/bounded_text.h"

bool readPlayerDirectory(const unsigned char *record, char (&playerDirectory)[PLAYER_DIRECTORY_SIZE]) {
    const char *field = reinterpret_cast<const char *>(record + PLAYER_DIRECTORY_OFFSET);
    if (boundedLength(field, PLAYER_DIRECTORY_SIZE) >= PLAYER_DIRECTORY_SIZE)
        return false;
    return copyText(playerDirectory, field);
}

bool writeModulePath(unsigned char *record, const char *modulePath) {
    size_t length = boundedLength(modulePath, MODULE_PATH_LIMIT);
    if (length >= MODULE_PATH_LIMIT)
        return false;
    char *field = reinterpret_cast<char *>(record + MODULE_PATH_OFFSET);
    for (size_t i = 0; i <= length; ++i)
        field[i] = modulePath[i];
    return true;
}
