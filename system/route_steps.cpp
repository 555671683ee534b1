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

RouteOutcome runWriteStep(const char *path) {
    for (;;) {
        uint32_t status = WRITE_STEP_CANCELLED;
        uint32_t error = 0;
        switch (runPackageWriteStep(&status, &error)) {
        case WriteStepStart::Finished:
            if (status == WRITE_STEP_WRITTEN)
                return RouteOutcome::Written;
            if (status == WRITE_STEP_NO_PLAYER)
                return RouteOutcome::PlayerMissing;
            return RouteOutcome::WriteCancelled; // the user was told there
        case WriteStepStart::Declined:
            return RouteOutcome::WriteCancelled;
        case WriteStepStart::Failed:
            if (!askRetryAfterFailedWrite(path, error))
                return RouteOutcome::WriteCancelled;
            break;
        }
    }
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
