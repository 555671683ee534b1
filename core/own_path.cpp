// The installer's own path, cut out of the process command line, and what
// the rest of the line asks for.
#include "core/own_path.h"

bool parseOwnPath(const char *commandLine, char (&ownPath)[OWN_PATH_SIZE]) {
    ownPath[0] = '\0';
    const char *start = commandLine;
    char end = ' ';
    if (*start == '"') {
        ++start;
        end = '"';
    }
    size_t length = 0;
    while (start[length] != '\0' && start[length] != end) {
        if (length + 1 >= OWN_PATH_SIZE)
            return false;
        ++length;
    }
    for (size_t i = 0; i < length; ++i)
        ownPath[i] = start[i];
    ownPath[length] = '\0';
    return true;
}

RunMode runModeOf(const char *commandLine) {
    const char *rest = commandLine;
    char end = ' ';
    if (*rest == '"') {
        ++rest;
        end = '"';
    }
    while (*rest != '\0' && *rest != end)
        ++rest;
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
