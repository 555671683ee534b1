// Upper-case hex digits written into a text buffer: the command lines'
// handles and identities, and the names made from a checksum.
#pragma once

#include <stdint.h>

// `count` upper-case hex digits of value at out, most significant first
// (no NUL); gives where they end.
char *putHex(char *out, uint64_t value, int count);
