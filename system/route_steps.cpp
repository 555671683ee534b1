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

bool writePayload(const char *path, const ContainerHeader &header, RouteOutcome *stopped) {
    const uint32_t *checksum = header.hasIntegrityRecord ? &header.payloadChecksum : nullptr;
    for (;;) {
        uint32_t error = 0;
        switch (writeFileFromPackage(path, header.payloadStart, header.payloadLength, checksum, &error)) {
        case PayloadCopy::Written:
            return true;
        case PayloadCopy::ChecksumMismatch:
            *stopped = RouteOutcome::Damaged; // no retry: the same bytes would come again
            return false;
        case PayloadCopy::Failed:
            if (!askRetryAfterFailedWrite(path, error)) {
                *stopped = RouteOutcome::WriteCancelled;
                return false;
            }
            break;
        }
    }
}
