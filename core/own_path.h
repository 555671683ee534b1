// The installer's own path, cut out of the process command line, and what
// the rest of the line asks for.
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

// The one argument that makes a run the write step: the second run of the
// same file, started with administrator rights after "Install", which
// writes the files and reports by its exit status.
constexpr char WRITE_STEP_ARGUMENT[] = "/write-step";

enum class RunMode {
    Confirm,   // the user's run: the dialog, then the write step, then the start
    WriteStep, // exactly WRITE_STEP_ARGUMENT after the own path
    Refused,   // WRITE_STEP_ARGUMENT with anything more: nothing is done
};

// Reads what follows the own path (cut as parseOwnPath cuts it), blanks
// skipped: exactly WRITE_STEP_ARGUMENT, with nothing but blanks after it,
// is the write step; a text that starts like it but says more is refused;
// anything else is ignored, as every argument was before the write step.
RunMode runModeOf(const char *commandLine);
