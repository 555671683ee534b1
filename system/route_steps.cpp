// Steps that both routes take.
#include "system/route_steps.h"

#include "system/messages.h"
#include "system/package_file.h"
#include "system/services.h"

bool writeAskingOnFailure(const char *path, const void *bytes, uint32_t count) {
    uint32_t error = 0;
    while (!writeWholeFile(path, bytes, count, &error))
        if (!askRetryAfterFailedWrite(path, error))
            return false;
    return true;
}

bool writePayload(const char *path, const ContainerHeader &header) {
    uint32_t error = 0;
    while (!writeFileFromPackage(path, header.payloadStart, header.payloadLength, &error))
        if (!askRetryAfterFailedWrite(path, error))
            return false;
    return true;
}
