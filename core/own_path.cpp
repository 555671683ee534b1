// The installer's own path, cut out of the process command line, and what
// the rest of the line asks for.
#include "core/own_path.h"

#include "core/bounded_text.h"
#include "core/hex_text.h"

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

// Reads `separator`, then exactly `count` upper-case hex digits; false for
// anything else.
static bool readHex(const char *&text, char separator, int count, uint64_t *value) {
    *value = 0;
    if (*text++ != separator)
        return false;
    for (int i = 0; i < count; ++i, ++text) {
        char c = *text;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        *value = *value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

// Copies the text, without its NUL, to `out`; gives where it ends.
static char *putText(char *out, const char *text) {
    while (*text != '\0')
        *out++ = *text++;
    return out;
}

void formatWriteStepArguments(const FileIdentity &shown, char (&out)[WRITE_STEP_ARGUMENTS_SIZE]) {
    char *at = putText(out, WRITE_STEP_ARGUMENT);
    *at++ = ' ';
    at = putHex(at, shown.volumeSerial, 8);
    *at++ = '-';
    at = putHex(at, shown.fileIndex, 16);
    *at = '\0';
}

void formatRemoveRemoverArguments(const uint64_t (&handles)[REMOVER_COPY_HANDLES],
                                  char (&out)[REMOVE_REMOVER_ARGUMENTS_SIZE]) {
    char *at = putText(out, REMOVE_REMOVER_ARGUMENT);
    for (uint64_t handle : handles) {
        *at++ = ' ';
        at = putHex(at, handle, 16);
    }
    *at = '\0';
}

// What follows the own path, blanks skipped.
static const char *afterOwnPath(const char *commandLine) {
    size_t length = 0;
    const char *rest = ownPathToken(commandLine, &length) + length;
    if (*rest != '\0')
        ++rest; // the closing quote or the first space
    while (*rest == ' ')
        ++rest;
    return rest;
}

// Moves `text` past `word` when it begins with it (exactly).
static bool skipWord(const char *&text, const char *word) {
    const char *at = text;
    for (; *word != '\0'; ++word, ++at)
        if (*at != *word)
            return false;
    text = at;
    return true;
}

// Nothing but blanks from here on.
static bool onlyBlanks(const char *text) {
    while (*text == ' ')
        ++text;
    return *text == '\0';
}

// Whether the word (up to a blank or the end) is `name`, in any letter case.
static bool wordIs(const char *word, const char *name) {
    for (; *name != '\0'; ++word, ++name)
        if ((*word >= 'a' && *word <= 'z' ? *word - 'a' + 'A' : *word) != *name)
            return false;
    return *word == ' ' || *word == '\0';
}

// Out of line (the link-time optimiser would copy it into each of the
// places that ask): one call in each.
__attribute__((noinline)) bool isUnattended(const Switches &switches) {
    return switches.silent | switches.progress; // both read, no branch
}

// The switches' words, one text, each ended by its NUL: bit i of what
// readSwitches finds is the i-th word.
static const char SWITCH_WORDS[] = "/S\0/VERYSILENT\0/SILENT\0/ALLUSERS\0/CURRENTUSER\0/?";

Switches readSwitches(const char *commandLine) {
    unsigned found = 0;
    for (const char *word = afterOwnPath(commandLine); *word != '\0';) {
        const char *name = SWITCH_WORDS;
        for (unsigned bit = 1; bit < 1u << 6; bit <<= 1) {
            if (wordIs(word, name))
                found |= bit;
            name = nextListedText(name);
        }
        while (*word != ' ' && *word != '\0')
            ++word;
        while (*word == ' ')
            ++word;
    }
    Switches switches = {};
    switches.silent = (found & 3) != 0;
    switches.progress = (found & 4) != 0;
    switches.allUsers = (found & 8) != 0;
    switches.currentUser = (found & 16) != 0;
    switches.help = (found & 32) != 0;
    return switches;
}

RunMode runModeOf(const char *commandLine, FileIdentity *shown, uint64_t (&handles)[REMOVER_COPY_HANDLES]) {
    const char *rest = afterOwnPath(commandLine);
    if (skipWord(rest, REMOVE_REMOVER_ARGUMENT)) {
        for (uint64_t &handle : handles)
            if (!readHex(rest, ' ', 16, &handle))
                return RunMode::Refused;
        return onlyBlanks(rest) ? RunMode::RemoveRemover : RunMode::Refused;
    }
    if (!skipWord(rest, WRITE_STEP_ARGUMENT))
        return RunMode::Confirm;
    uint64_t serial = 0, index = 0;
    if (!readHex(rest, ' ', 8, &serial) || !readHex(rest, '-', 16, &index))
        return RunMode::Refused;
    // An unattended run's write step shows no box either; with "/SILENT"
    // it still shows its progress.
    if (!skipWord(rest, " /SILENT"))
        skipWord(rest, " /S");
    if (!onlyBlanks(rest))
        return RunMode::Refused;
    shown->volumeSerial = static_cast<uint32_t>(serial);
    shown->fileIndex = index;
    return RunMode::WriteStep;
}
