// Steps that both routes take: the display name into nameBuffer, and the
// payload onto disk with the user's say when the write fails.
#pragma once

#include <stdint.h>

// Copies exactly the 255 bytes of the name field into nameBuffer.
void copyNameField(const unsigned char *image, uint32_t payloadOffset);

// Writes the payload (the image from payloadOffset + 255 to its end) to
// `path`. When a write fails the user is asked whether to retry; false once
// the user cancelled.
bool writePayload(const char *path, const unsigned char *image, int32_t length, uint32_t payloadOffset);
