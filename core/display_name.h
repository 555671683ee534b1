// Whether a package's display name can safely become a file name. The
// installer checks the name with this before it composes any path from it,
// and saverpack before it packs one, so that both take the same names.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The characters that no display name or publisher may hold: the C0
// controls, DEL and the C1 controls; and the invisible marks, which show
// nothing themselves: the direction marks, embeddings, overrides and
// isolates (U+061C ALM, U+200E-200F LRM RLM, U+202A-202E, U+2066-2069),
// which would let a text show otherwise than it reads ("Waves\u202Eexe.rcs"
// shows as "Wavesscr.exe"), and the zero-width spaces and other invisible
// format characters that make two different names look alike (U+00AD soft
// hyphen, U+180E, U+200B, U+2060-2065 word joiner and invisible operators,
// U+206A-206F, U+FEFF).
// U+200C ZWNJ and U+200D ZWJ stay allowed: Persian and the Indic scripts
// spell words with them, and emoji sequences are joined by ZWJ.
inline bool isControlCharacter(uint32_t c) {
    return c < 0x20 || c - 0x7F <= 0x9F - 0x7F; // unsigned: DEL with C1
}
inline bool isInvisibleMark(uint32_t c) {
    return c == 0xAD || c == 0x61C || c == 0x180E || c == 0xFEFF || (c - 0x200B <= 4 && c - 0x200C > 1) ||
           c - 0x202A <= 0x202E - 0x202A || c - 0x2060 <= 0x206F - 0x2060;
}

// Why a display name cannot become a file name.
enum class NameProblem : unsigned char {
    None,
    NoEnd,         // no NUL within the limit
    NotUtf8,       // a byte that begins no well-formed UTF-8 character
    Control,       // a C0 or C1 control character (U+0000-001F, U+007F-009F)
    InvisibleMark, // a direction mark, embedding, override or isolate,
                   // or a zero-width space or other invisible format
                   // character (isInvisibleMark), which makes the name
                   // read otherwise than its characters run
    Forbidden,     // one of < > : " / \ | ? *
    OnlyDots,      // ".", "..", "...": the folder itself, or its parent
    DeviceName,    // CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM¹-³, LPT¹-³
};

// Checks the NUL-ended UTF-8 name in name[0..limit), character by
// character: well-formed UTF-8 only (no overlong forms, no surrogates,
// nothing above U+10FFFF), no control characters, no invisible marks
// (the joiners stay allowed), none of < > : " / \ | ? *, not only dots,
// and not a device name that Windows reserves in every folder (CON, PRN,
// AUX, NUL, COM0-9, LPT0-9 and COM or LPT with a superscript ¹ ² ³, in any
// letter case, with or without an extension, and with spaces before the
// extension). The empty name is allowed. Looks at no more than `limit`
// bytes; a text without a NUL among them is refused. Lengths are the
// caller's, in bytes. *at is the byte offset of the character at fault (of
// its first byte), 0 for the problems of the whole name.
NameProblem findNameProblem(const char *name, size_t limit, size_t *at);

// True when findNameProblem finds none.
bool isSafeDisplayName(const char *name, size_t limit);
