// The two memory routines that the compiler may call on its own (for a
// structure set to zero or copied whole). Without the C run-time nothing
// else provides them. This file is compiled with -fno-builtin and without
// loop-to-call rewriting, so that the loops below stay loops.
#include <stddef.h>

extern "C" void *memset(void *destination, int value, size_t count) {
    unsigned char *bytes = static_cast<unsigned char *>(destination);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(value);
    return destination;
}

extern "C" void *memcpy(void *destination, const void *source, size_t count) {
    unsigned char *to = static_cast<unsigned char *>(destination);
    const unsigned char *from = static_cast<const unsigned char *>(source);
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
    return destination;
}
