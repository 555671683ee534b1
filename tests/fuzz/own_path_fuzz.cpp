// Fuzzes the command-line token: any line, any length, never past ownPath.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/own_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string line(reinterpret_cast<const char *>(data), size);
    line = line.c_str(); // the command line ends at its first NUL
    char ownPath[OWN_PATH_SIZE];
    if (parseOwnPath(line.c_str(), ownPath)) {
        size_t length = strlen(ownPath);
        if (length >= OWN_PATH_SIZE)
            __builtin_trap();
        // The token is a piece of the line, after at most the opening quote.
        size_t start = (!line.empty() && line[0] == '"') ? 1 : 0;
        if (line.compare(start, length, ownPath) != 0)
            __builtin_trap();
    }
    return 0;
}
