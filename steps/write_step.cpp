// The user's end of the write step: its start, and its exit status read
// back into what the route does next.
#include "steps/write_step.h"

#include "core/run_state.h"
#include "core/windows_error_codes.h"
#include "system/package_file.h"
#include "system/services.h"
#include "ui/messages.h"

// The write step's other statuses, from WRITE_STEP_CANCELLED on: its own box
// said why; it showed the damaged-package box; the player's record is gone;
// the user pressed Cancel in its progress window.
static const RouteOutcome WRITE_STEP_ENDS[] = {RouteOutcome::WriteCancelled, RouteOutcome::DamagedToldThere,
                                               RouteOutcome::PlayerMissing, RouteOutcome::Declined};
static_assert(WRITE_STEP_DAMAGED == WRITE_STEP_CANCELLED + 1 && WRITE_STEP_NO_PLAYER == WRITE_STEP_CANCELLED + 2 &&
                  WRITE_STEP_STOPPED == WRITE_STEP_CANCELLED + 3,
              "the statuses follow each other in the table's order");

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
        if (payloadLength == FILE_GONE ? path == nullptr || !fileExists(path)
                                       : fileHasLength(path, payloadLength, &error))
            return RouteOutcome::Written;
        if (payloadLength == FILE_GONE) {
            *retry = askRetryAfterFailedRemoval(path, ERROR_FILE_EXISTS_CODE);
            return RouteOutcome::WriteCancelled;
        }
        *retry = askRetryAfterFailedWrite(path, error);
        return RouteOutcome::WriteCancelled;
    case WRITE_STEP_CANCELLED:
    case WRITE_STEP_DAMAGED:
    case WRITE_STEP_NO_PLAYER:
    case WRITE_STEP_STOPPED:
        return WRITE_STEP_ENDS[status - WRITE_STEP_CANCELLED];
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
            return RouteOutcome::ElevationDeclined;
        case WriteStepStart::Failed:
            if (!askRetryAfterFailedWrite(path, error))
                return RouteOutcome::WriteCancelled;
            break;
        }
    }
}

bool writesHere(bool forEveryone) {
    return !forEveryone || (isUnattended(run.switches) && run.elevated);
}
