// Steps that both routes take.
#include "route_steps.h"

#include "container.h"
#include "messages.h"
#include "services.h"
#include "../dialogs/confirm_dialog.h"

void copyNameField(const unsigned char *image, uint32_t payloadOffset) {
    for (uint32_t i = 0; i < NAME_FIELD_SIZE; ++i)
        nameBuffer[i] = static_cast<char>(image[payloadOffset + i]);
}

bool writePayload(const char *path, const unsigned char *image, int32_t length, uint32_t payloadOffset) {
    // The container check has made sure that payloadOffset + 255 <= length.
    const unsigned char *payloadData = image + payloadOffset + NAME_FIELD_SIZE;
    uint32_t payloadLength = static_cast<uint32_t>(length) - payloadOffset - NAME_FIELD_SIZE;
    while (!writeWholeFile(path, payloadData, payloadLength))
        if (!askRetryAfterFailedWrite(path))
            return false;
    return true;
}
