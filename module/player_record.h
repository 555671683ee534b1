// The player's settings record, KORVEL.ini in the Windows folder: its
// presence with exactly the right length is the sign that the player is
// installed.
#pragma once

#include "core/player_record_fields.h"

constexpr int PLAYER_DETECTED = 1;
constexpr int PLAYER_NOT_DETECTED = 5;
// The record is there but could not be read, and the user pressed Cancel.
constexpr int PLAYER_RECORD_CANCELLED = 6;

// The record, loaded whole; null until loadPlayerRecord found the player.
extern unsigned char *playerRecord;

// The record's path: the Windows folder and "KORVEL.ini". False when it
// would not fit.
bool recordPath(char (&path)[256]);

// The player's folder from the loaded record, in this process's code page
// (the record holds it in the system's); set by loadPlayerRecord.
extern char playerFolder[PLAYER_DIRECTORY_SIZE + 1];

// 1 when the player was detected and its record is loaded into
// playerRecord; 5 when it was not (no file, another length, a folder field
// without its NUL, a folder that the system's code page does not read or
// that is too long once converted, or a folder that is not absolute). A
// record that is there but cannot be opened or read gets the Retry/Cancel
// box: 6 when the user cancelled (at once, with no box, where
// `askWhenHeld` is false). The file is never changed here.
int loadPlayerRecord(bool askWhenHeld = true);

// Puts the module's path, converted to the system's code page, into the
// loaded record in memory. False, changing nothing, when that code page
// cannot hold the path or the field cannot.
bool recordModulePath(const char *modulePath);

// Saves the record with `modulePath` in it, atomically: before each
// attempt it loads the record again as it is then and patches that copy,
// so that the player's own changes stay. When a write fails the user is
// told why and asked whether to retry. 1 once saved; 0 when the user
// cancelled; 5 when the record is not the player's any more.
int savePlayerRecord(const char *modulePath);

// For the module's removal: where the record names `modulePath`, empties
// that path and saves the record (read again for each attempt, as
// savePlayerRecord does); a record that names another module, or no
// record, is left alone. 1 once done; 0 when the user cancelled a box.
int forgetModulePath(const char *modulePath);
