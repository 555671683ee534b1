// The player's 772-byte settings record in memory: reading its folder field
// and writing its module path, never outside the fields.
#pragma once

#include <stddef.h>

constexpr size_t PLAYER_RECORD_SIZE = 772;
constexpr size_t PLAYER_DIRECTORY_OFFSET = 255;
constexpr size_t PLAYER_DIRECTORY_SIZE = 255;
constexpr size_t MODULE_PATH_OFFSET = 510;
constexpr size_t MODULE_PATH_SIZE = 262;
// A module path is a composed path: 255 characters and its NUL at most.
constexpr size_t MODULE_PATH_LIMIT = 256;

// The player's folder text in the record, where its field holds a NUL
// within its 255 bytes; null otherwise: then the record is not the
// player's.
const char *playerDirectoryOf(const unsigned char *record);

// Writes the path and its NUL from offset 510 on; every other byte of the
// record keeps what it held. False, changing nothing, when the path has
// more than 255 characters.
bool writeModulePath(unsigned char *record, const char *modulePath);

// True for an absolute folder: a drive letter, a colon and a backslash
// ("C:\Player"), or "\\server\share" with both names present (not the
// "\\?\" and "\\.\" device forms). The final backslash may be missing.
bool isAbsoluteFolder(const char *folder);

// Whether a byte starts a two-byte character in the code page of a text.
typedef bool (*LeadBytePredicate)(unsigned char byte);

// The folder text with exactly one final backslash added when its last
// character (read with `isLeadByte`) is not one. False, leaving out
// unchanged, when the result would not fit.
bool copyFolderWithBackslash(char (&out)[PLAYER_DIRECTORY_SIZE + 1], const char *folder, LeadBytePredicate isLeadByte);

// True when the record's module path is exactly `modulePath` (both in the
// record's code page).
bool modulePathIs(const unsigned char *record, const char *modulePath);

// Empties the record's module path: its first byte becomes the NUL; every
// other byte keeps what it held.
void clearModulePath(unsigned char *record);
