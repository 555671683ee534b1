// The route for packages tagged "SCR": a stand-alone screen saver.
#pragma once

#include <stdint.h>

// Returns only when nothing was started or the final start failed.
void installScreenSaver(const unsigned char *image, int32_t length, uint32_t payloadOffset);
