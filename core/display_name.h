// Whether a package's display name can safely become a file name. The
// installer checks the name with this before it composes any path from it,
// and saverpack before it packs one, so that both take the same names.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Why a display name cannot become a file name.
// The characters that no display name or publisher may hold: the C0
// controls, DEL and the C1 controls; and the bidirectional embeddings,
// overrides and isolates (U+202A-202E LRE RLE PDF LRO RLO, U+2066-2069 LRI
// RLI FSI PDI), which would let a text show otherwise than it reads.
inline bool isControlCharacter(uint32_t c) {
    return c < 0x20 || c - 0x7F <= 0x9F - 0x7F; // unsigned: DEL with C1
}
inline bool isBidirectionalControl(uint32_t c) {
    return c - 0x202A <= 0x202E - 0x202A || c - 0x2066 <= 0x2069 - 0x2066;
}

enum class NameProblem : unsigned char {
    None,
    NoEnd,      // no NUL within the limit
    NotUtf8,    // a byte that begins no well-formed UTF-8 character
    Control,    // a C0 or C1 control character (U+0000-001F, U+007F-009F)
    Bidirectional, // an embedding, override or isolate (U+202A-202E,
                   // U+2066-2069), which makes the name read otherwise
                   // than its characters run
    Forbidden,  // one of < > : " / \ | ? *
    OnlyDots,   // ".", "..", "...": the folder itself, or its parent
    DeviceName, // CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM¹-³, LPT¹-³
};

// Checks the NUL-ended UTF-8 name in name[0..limit), character by
// character: well-formed UTF-8 only (no overlong forms, no surrogates,
// nothing above U+10FFFF), no control characters, no bidirectional
// embeddings, overrides or isolates (the joiners of emoji sequences stay
// allowed), none of
// < > : " / \ | ? *, not only dots, and not a device name that Windows
// reserves in every folder (CON, PRN, AUX, NUL, COM0-9, LPT0-9 and COM or
// LPT with a superscript ¹ ² ³, in any letter case, with or without an
// extension, and with spaces before the extension). The empty name is
// allowed. Looks at no more than `limit` bytes; a text without a NUL among
// them is refused. Lengths are the caller's, in bytes. *at is the byte
// offset of the character at fault (of its first byte), 0 for the problems
// of the whole name.
NameProblem findNameProblem(const char *name, size_t limit, size_t *at);

// True when findNameProblem finds none.
bool isSafeDisplayName(const char *name, size_t limit);
