// Bounded copy and append into fixed text buffers.
#include "core/bounded_text.h"

size_t boundedLength(const char *text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    return length;
}

const char *nextListedText(const char *text) {
    while (*text++ != '\0') {
    }
    return text;
}

static void copyBytes(char *out, const char *from, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = from[i];
}

bool copyTextInto(char *out, size_t size, const char *text) {
    size_t length = boundedLength(text, size);
    if (length >= size)
        return false;
    copyBytes(out, text, length + 1);
    return true;
}

bool appendTextInto(char *out, size_t size, const char *text) {
    size_t used = boundedLength(out, size);
    if (used >= size)
        return false;
    return copyTextInto(out + used, size - used, text);
}

bool composeText(char (&out)[COMPOSED_SIZE], const char *first, const char *second, const char *third) {
    return copyText(out, first) && appendText(out, second) && appendText(out, third);
}
