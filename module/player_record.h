// The player's settings record, KORVEL.ini in the Windows folder: its
// presence with exactly the right length is the sign that the player is
// installed.
#pragma once

#include "player_record_fields.h"

constexpr int PLAYER_DETECTED = 1;
constexpr int PLAYER_NOT_DETECTED = 5;

// The record, loaded whole; null until loadPlayerRecord found the player.
extern unsigned char *playerRecord;

// The record's path: the Windows folder and "KORVEL.ini". False when it
// would not fit.
bool recordPath(char (&path)[256]);

// 1 when the player was detected and its record is loaded into
// playerRecord; 5 when it was not (no file, another length, unreadable, or
// a folder field without its NUL). The file is never changed here.
int loadPlayerRecord();

// Writes playerRecord back whole, atomically. 1 on success; 0 when it could
// not be written, with the system's error code set for GetLastError.
int savePlayerRecord();
