// Whether a package's display name can safely become a file name.
#pragma once

#include <stddef.h>

// True for a plain file name: no control characters, none of
// < > : " / \ | ? *, and not a reserved device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with or without an extension, in any letter case). The
// empty name is allowed. Looks at no more than `limit` bytes; a text without
// a NUL among them is refused.
bool isSafeDisplayName(const char *name, size_t limit);
