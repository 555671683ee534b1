// Whether a package's display name can safely become a file name.
#include "core/display_name.h"

#include <stdint.h>

#include "core/bounded_text.h"
#include "core/utf8.h"

namespace {

// One bit for each character below '@' that a file name cannot hold.
constexpr uint64_t forbiddenBelow40(const char *characters) {
    uint64_t bits = 0;
    for (; *characters != '\0'; ++characters)
        bits |= uint64_t(1) << *characters;
    return bits;
}
constexpr uint64_t FORBIDDEN_BELOW_40 = forbiddenBelow40("<>:\"/?*");

bool isForbidden(uint32_t c) {
    // '\\' and '|' are the only ones above: 0x5C and 0x7C.
    return c < 0x40 ? (FORBIDDEN_BELOW_40 >> c) & 1 : (c | 0x20) == '|';
}

// Windows reserves the device names in every folder, whatever follows the
// first dot, and ignores spaces before that dot ("NUL .txt" is NUL).
bool isDeviceName(const unsigned char *name, size_t length) {
    size_t stem = 0;
    while (stem < length && name[stem] != '.')
        ++stem;
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    if (stem < 3)
        return false;
    // The first three letters in capitals: clearing bit 5 turns a small
    // letter into its capital, and nothing else into a letter.
    uint32_t word = (name[0] | name[1] << 8 | name[2] << 16) & 0xDFDFDF;
    static const uint32_t words[] = {'C' | 'O' << 8 | 'N' << 16, 'P' | 'R' << 8 | 'N' << 16,
                                     'A' | 'U' << 8 | 'X' << 16, 'N' | 'U' << 8 | 'L' << 16,
                                     'C' | 'O' << 8 | 'M' << 16, 'L' | 'P' << 8 | 'T' << 16};
    size_t found = 0;
    while (found < 6 && words[found] != word)
        ++found;
    if (found < 4)
        return stem == 3;
    if (found == 6)
        return false;
    // COM and LPT take a digit, or a superscript one, two or three
    // (U+00B9, U+00B2, U+00B3: C2 B9, C2 B2, C2 B3).
    if (stem == 4)
        return name[3] >= '0' && name[3] <= '9';
    return stem == 5 && name[3] == 0xC2 && ((name[4] | 1) == 0xB3 || name[4] == 0xB9);
}

} // namespace

NameProblem findNameProblem(const char *name, size_t limit, size_t *at) {
    *at = 0;
    size_t length = boundedLength(name, limit);
    if (length >= limit)
        return NameProblem::NoEnd;
    bool onlyDots = length > 0;
    // The NUL at name[length] ends every sequence that runs into it.
    for (size_t next = 0; next < length;) {
        *at = next;
        uint32_t c = decodeUtf8(name, &next);
        if (c == NOT_UTF8)
            return NameProblem::NotUtf8;
        if (isControlCharacter(c))
            return NameProblem::Control;
        if (isInvisibleMark(c))
            return NameProblem::InvisibleMark;
        if (isForbidden(c))
            return NameProblem::Forbidden;
        onlyDots = onlyDots && c == '.';
    }
    *at = 0;
    if (onlyDots)
        return NameProblem::OnlyDots;
    if (isDeviceName(reinterpret_cast<const unsigned char *>(name), length))
        return NameProblem::DeviceName;
    return NameProblem::None;
}

bool isSafeDisplayName(const char *name, size_t limit) {
    size_t at;
    return findNameProblem(name, limit, &at) == NameProblem::None;
}
