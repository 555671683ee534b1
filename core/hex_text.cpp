// Upper-case hex digits written into a text buffer.
#include "core/hex_text.h"

char *putHex(char *out, uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i, value >>= 4)
        out[i] = "0123456789ABCDEF"[value & 15];
    return out + count;
}
