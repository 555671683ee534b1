// The installer's own path, cut out of the process command line.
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
