// The installer's own path, cut out of the process command line, and what
// the rest of the line asks for.
#include "core/own_path.h"

// Where the own path's token starts in the line, and its length in *length;
// the character after it, if any, is the closing quote or the first space.
static const char *ownPathToken(const char *commandLine, size_t *length) {
    const char *start = commandLine;
    char end = ' ';
    if (*start == '"') {
        ++start;
        end = '"';
    }
    *length = 0;
    while (start[*length] != '\0' && start[*length] != end)
        ++*length;
    return start;
}

bool parseOwnPath(const char *commandLine, char (&ownPath)[OWN_PATH_SIZE]) {
    ownPath[0] = '\0';
    size_t length = 0;
    const char *start = ownPathToken(commandLine, &length);
    if (length + 1 > OWN_PATH_SIZE)
        return false;
    for (size_t i = 0; i < length; ++i)
        ownPath[i] = start[i];
    ownPath[length] = '\0';
    return true;
}

RunMode runModeOf(const char *commandLine) {
    size_t length = 0;
    const char *rest = ownPathToken(commandLine, &length) + length;
    if (*rest != '\0')
        ++rest; // the closing quote or the first space
    while (*rest == ' ')
        ++rest;
    for (const char *expected = WRITE_STEP_ARGUMENT; *expected != '\0'; ++expected, ++rest)
        if (*rest != *expected)
            return RunMode::Confirm;
    while (*rest == ' ')
        ++rest;
    return *rest == '\0' ? RunMode::WriteStep : RunMode::Refused;
}
