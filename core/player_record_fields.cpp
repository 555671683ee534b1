// The player's settings record in memory.
#include "core/player_record_fields.h"

#include "core/bounded_text.h"

const char *playerDirectoryOf(const unsigned char *record) {
    const char *field = reinterpret_cast<const char *>(record + PLAYER_DIRECTORY_OFFSET);
    return boundedLength(field, PLAYER_DIRECTORY_SIZE) < PLAYER_DIRECTORY_SIZE ? field : nullptr;
}

bool writeModulePath(unsigned char *record, const char *modulePath) {
    return copyTextInto(reinterpret_cast<char *>(record + MODULE_PATH_OFFSET), MODULE_PATH_LIMIT, modulePath);
}

static bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of the name that starts at `text`, up to a backslash or the end.
static size_t nameLength(const char *text) {
    size_t length = 0;
    while (text[length] != '\0' && text[length] != '\\')
        ++length;
    return length;
}

bool isAbsoluteFolder(const char *folder) {
    if (isLetter(folder[0]) && folder[1] == ':' && folder[2] == '\\')
        return true;
    if (folder[0] != '\\' || folder[1] != '\\')
        return false;
    const char *server = folder + 2;
    size_t serverLength = nameLength(server);
    if (serverLength == 0 || server[serverLength] != '\\')
        return false;
    if (serverLength == 1 && (server[0] == '?' || server[0] == '.'))
        return false; // a device path, not a share
    return nameLength(server + serverLength + 1) > 0;
}

// Whether the text's last character (not its last byte: in a double-byte
// code page a backslash byte may be the second half of a character) is a
// backslash.
static bool endsInBackslash(const char *text, size_t length, LeadBytePredicate isLeadByte) {
    bool backslash = false;
    for (size_t i = 0; i < length; ++i) {
        backslash = text[i] == '\\';
        if (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length) {
            backslash = false;
            ++i;
        }
    }
    return backslash;
}

bool copyFolderWithBackslash(char (&out)[PLAYER_DIRECTORY_SIZE + 1], const char *folder, LeadBytePredicate isLeadByte) {
    size_t length = boundedLength(folder, sizeof out);
    if (length >= sizeof out)
        return false;
    if (endsInBackslash(folder, length, isLeadByte))
        return copyText(out, folder);
    if (length + 1 >= sizeof out)
        return false;
    copyText(out, folder);
    return appendText(out, "\\");
}

bool modulePathIs(const unsigned char *record, const char *modulePath) {
    const char *field = reinterpret_cast<const char *>(record + MODULE_PATH_OFFSET);
    size_t length = boundedLength(field, MODULE_PATH_SIZE);
    if (length >= MODULE_PATH_SIZE || boundedLength(modulePath, MODULE_PATH_SIZE) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (field[i] != modulePath[i])
            return false;
    return true;
}

void clearModulePath(unsigned char *record) {
    record[MODULE_PATH_OFFSET] = 0;
}
