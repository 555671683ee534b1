// The installer's own path, cut out of the process command line.
#pragma once

#include <stddef.h>

// Room for 255 characters and the NUL.
constexpr size_t OWN_PATH_SIZE = 256;

// Cuts the first token out of a command line into ownPath:
// - only the very first character decides the form; blanks are not skipped;
// - a leading double quote: everything after it up to the next double quote
//   (or to the end when there is none); no escapes; whatever follows the
//   closing quote is dropped;
// - otherwise: everything up to the first space (code 32 only, not a tab).
// The token is taken from the line itself, so a long line with a short token
// still works. Returns false, leaving ownPath empty, when the token is longer
// than 255 characters: a cut path could name some other file.
bool parseOwnPath(const char *commandLine, char (&ownPath)[OWN_PATH_SIZE]);
