// Text between the code pages in play. Display names are UTF-8; the
// player's record is in the system's ANSI code page, because the player
// reads it; the "A" calls take this process's code page, which is UTF-8
// wherever the manifest's setting is honoured (Windows 10 version 1903 on)
// and the system's own elsewhere.
#pragma once

#include <stddef.h>

#include "core/uninstall_entry.h"

enum class CodePage { Utf8, Process, System };

// Converts the NUL-ended text, NUL included, into out[0..size); out may be
// the text itself. False when the text is not valid in `from`, holds a
// character that `to` has no exact form for (no look-alike is put in its
// place), or would not fit.
bool convertText(CodePage from, CodePage to, const char *text, char *out, size_t size);

// The name of the remover's folder, and of the one-run claim, for the
// installed file `fileName` (in this process's code page): the
// removerFolderName of the name, still in that code page, with its letters
// in the case in which the file system compares names (upper case, by the
// system's own table, which no language changes), so that every name of
// one file gives the same, "Ärger.scr" and "ärger.scr" too. An ASCII name
// gives what it always gave; a name that does not convert, that of its
// text as it is.
void installedFileFolderName(const char *fileName, char (&out)[REMOVER_FOLDER_NAME_LENGTH + 1]);

// Whether the byte starts a two-byte character in this process's code page
// (never in UTF-8, where no byte of a longer character is a backslash).
bool isProcessLeadByte(unsigned char byte);
