// The route for packages tagged "MOD": a module for the player.
#pragma once

#include <stdint.h>

// Returns when the player is missing, the user declined, or the final start
// failed.
void installModule(const unsigned char *image, int32_t length, uint32_t payloadOffset);
