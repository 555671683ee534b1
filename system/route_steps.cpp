// Steps that both routes take.
#include "system/route_steps.h"

#include "core/run_state.h"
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

// Windows error codes, written out so that these steps stay portable.
constexpr uint32_t ERROR_PROCESS_ABORTED_CODE = 1067; // "The process terminated unexpectedly."

// What the user's run makes of the write step's exit status: Written once
// the target is there with the payload's length; the other ends the write
// step told the user about already; a write step that could not read its
// own file, or that did not run to its end (killed, crashed), is a failure
// the user is told of here, with Retry. *retry is set for Retry.
static RouteOutcome readWriteStepStatus(uint32_t status, const char *path, uint64_t payloadLength, bool *retry) {
    *retry = false;
    uint32_t error = 0;
    switch (status) {
    case WRITE_STEP_WRITTEN:
        if (fileHasLength(path, payloadLength, &error))
            return RouteOutcome::Written;
        *retry = askRetryAfterFailedWrite(path, error);
        return RouteOutcome::WriteCancelled;
    case WRITE_STEP_NO_PLAYER:
        return RouteOutcome::PlayerMissing;
    case WRITE_STEP_CANCELLED:
    case WRITE_STEP_DAMAGED:
        return RouteOutcome::WriteCancelled; // its own box said why
    }
    if ((status & ~WRITE_STEP_ERROR_MASK) == WRITE_STEP_OWN_FILE_FAILED)
        *retry = askRetryAfterFailedRead(ownPath, status & WRITE_STEP_ERROR_MASK);
    else
        *retry = askRetryAfterFailedWrite(path, ERROR_PROCESS_ABORTED_CODE);
    return RouteOutcome::WriteCancelled;
}

RouteOutcome runWriteStep(const char *path, uint64_t payloadLength) {
    for (;;) {
        uint32_t status = 0;
        uint32_t error = 0;
        bool retry = false;
        switch (runPackageWriteStep(&status, &error)) {
        case WriteStepStart::Finished: {
            RouteOutcome outcome = readWriteStepStatus(status, path, payloadLength, &retry);
            if (!retry)
                return outcome;
            break;
        }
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
