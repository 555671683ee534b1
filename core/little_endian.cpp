// Numbers stored least significant byte first.
#include "core/little_endian.h"

uint64_t littleEndianValue(const unsigned char *bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}
