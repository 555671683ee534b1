// Bounded copy and append into fixed text buffers. Every composed path goes
// through these, so the one place that could overrun a buffer is here.
#pragma once

#include <stddef.h>

// Length of a NUL-ended text, looking at no more than `limit` bytes; gives
// `limit` when no NUL is among them.
size_t boundedLength(const char *text, size_t limit);

// The text after `text` in one of the program's lists of texts: one
// constant text, each entry ended by its NUL. Every list of texts of the
// installer is written so, for one reason: a table of pointers to the
// entries would be absolute addresses, which the loader would have to
// relocate and the image has none of; a single text also takes fewer bytes
// than texts and a pointer for each.
const char *nextListedText(const char *text);

// Copies `text` and its NUL into out[0..size). Returns false if it would not
// fit; out is unchanged then.
bool copyTextInto(char *out, size_t size, const char *text);

// Appends `text` to the NUL-ended text in out[0..size). Returns false if the
// result would not fit (or out holds no NUL); out is unchanged then.
bool appendTextInto(char *out, size_t size, const char *text);

template <size_t N> bool copyText(char (&out)[N], const char *text) {
    return copyTextInto(out, N, text);
}

template <size_t N> bool appendText(char (&out)[N], const char *text) {
    return appendTextInto(out, N, text);
}

// The size of the routes' composed paths: 255 characters and the NUL.
constexpr size_t COMPOSED_SIZE = 256;

// Puts first, second and third (any may be "") one after another into out.
// Returns false if the result would not fit; out may then hold a part of
// it. One call for what would be three, with every argument in a register.
bool composeText(char (&out)[COMPOSED_SIZE], const char *first, const char *second, const char *third);
