// The remover that an install leaves behind: the package's own program and
// name field, no payload, tagged as a remover of what the package installs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/container.h"

// Turns the package's first `length` bytes (its program and name field:
// payloadOffset + 255 of them) into the remover's image, in place: the tag
// of `remover` (a remover's kind), no signature (the security directory
// emptied: the table is not part of it), and, with the integrity record,
// an empty payload recorded. False, changing nothing, when the bytes are
// too few for the header or the name field, or the kind is no remover's.
bool makeRemoverImage(unsigned char *image, size_t length, uint32_t payloadOffset, PackageKind remover);

// The remover's kind for a package of kind `installed` (ScreenSaver or
// Module) installed for everyone or for the current user.
PackageKind removerKindFor(PackageKind installed, bool forEveryone);
