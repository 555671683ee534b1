// Numbers stored least significant byte first, as the PE headers and the
// package's own fields hold them.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The unsigned number in the `count` bytes (1 to 8) at `bytes`, the first
// the least significant. One loop for every field, whatever the host's
// byte order.
uint64_t littleEndianValue(const unsigned char *bytes, int count);

// The same number for bytes known when compiling.
template <size_t N> constexpr uint64_t littleEndianOf(const unsigned char (&bytes)[N]) {
    uint64_t value = 0;
    for (size_t i = N; i > 0; --i)
        value = value << 8 | bytes[i - 1];
    return value;
}
