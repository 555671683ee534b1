// Strict UTF-8, one character at a time: what display names are stored in.
#pragma once

#include <stddef.h>
#include <stdint.h>

// What decodeUtf8 gives for bytes that are not well-formed UTF-8.
constexpr uint32_t NOT_UTF8 = 0xFFFFFFFF;

// The character that begins at text[*at], as a code point, with *at moved
// past it; or NOT_UTF8, *at unchanged, when the bytes there are not
// well-formed UTF-8: a byte that begins no character (80-BF, C0, C1,
// F5-FF), an overlong form, a surrogate (U+D800-DFFF), a code point above
// U+10FFFF, or a sequence cut short. A NUL decodes as U+0000. The text must
// hold a NUL at or after *at: a sequence is never read past the first one.
inline uint32_t decodeUtf8(const char *text, size_t *at) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text) + *at;
    uint32_t c = bytes[0];
    size_t following = 0;
    if (c >= 0x80) {
        // C0 and C1 begin only overlong forms, F5-FF only code points above
        // U+10FFFF, and 80-BF continue a character but begin none.
        if (c < 0xC2 || c > 0xF4)
            return NOT_UTF8;
        following = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= 0x3Fu >> following;
        for (size_t i = 1; i <= following; ++i) {
            uint32_t bits = bytes[i] ^ 0x80u;
            if (bits > 0x3F) // no continuation byte, such as the final NUL
                return NOT_UTF8;
            c = c << 6 | bits;
        }
        // The shortest form only: three bytes from U+0800, four from
        // U+10000 (for two bytes the lead byte has already told). No
        // surrogate, nothing above U+10FFFF.
        if (c < (1u << (5 * following + 1)) || c > 0x10FFFF || (c >> 11) == 0x1B)
            return NOT_UTF8;
    }
    *at += following + 1;
    return c;
}
