// Whether a package's display name can safely become a file name.
#include "core/display_name.h"

#include "core/bounded_text.h"

static bool isForbiddenCharacter(unsigned char c) {
    if (c < 32 || c == 127)
        return true;
    switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
        return true;
    default:
        return false;
    }
}

static char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

static bool stemIs(const char *stem, size_t stemLength, const char *word) {
    size_t i = 0;
    for (; i < stemLength; ++i)
        if (word[i] == '\0' || upper(stem[i]) != word[i])
            return false;
    return word[i] == '\0';
}

// The device names are reserved whatever follows the first dot, and Windows
// also ignores trailing spaces before it ("NUL .txt" is still NUL).
static bool isReservedDeviceName(const char *name, size_t length) {
    size_t stem = 0;
    while (stem < length && name[stem] != '.')
        ++stem;
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    static const char *const plain[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char *word : plain)
        if (stemIs(name, stem, word))
            return true;
    if (stem == 4 && name[3] >= '1' && name[3] <= '9')
        return stemIs(name, 3, "COM") || stemIs(name, 3, "LPT");
    return false;
}

// ".", ".." and the like name the folder itself or its parent.
static bool isOnlyDots(const char *name, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (name[i] != '.')
            return false;
    return length > 0;
}

bool isSafeDisplayName(const char *name, size_t limit) {
    size_t length = boundedLength(name, limit);
    if (length >= limit || isOnlyDots(name, length))
        return false;
    for (size_t i = 0; i < length; ++i)
        if (isForbiddenCharacter(static_cast<unsigned char>(name[i])))
            return false;
    return !isReservedDeviceName(name, length);
}
