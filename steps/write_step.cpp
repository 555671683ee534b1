// Both ends of the write step: the user's run composes its arguments,
// starts it elevated and reads its exit status back; the write step opens
// and checks its own file and ends with a status that says what it did.
#include "steps/write_step.h"

#include "core/bounded_text.h"
#include "core/windows_error_codes.h"
#include "system/package_file.h"
#include "system/services.h"
#include "ui/messages.h"

// The low byte of the write step's status for each end of its route, in
// the order of RouteOutcome: it reports to the user's run what it did.
static const unsigned char WRITE_STEP_STATUSES[] = {
    WRITE_STEP_STOPPED & 0xFF,   // Declined
    WRITE_STEP_NO_PLAYER & 0xFF, // PlayerMissing
    WRITE_STEP_DAMAGED & 0xFF,   // Damaged
    WRITE_STEP_CANCELLED & 0xFF, // WriteCancelled
    WRITE_STEP_CANCELLED & 0xFF, // Started
    WRITE_STEP_CANCELLED & 0xFF, // StartFailed
    WRITE_STEP_WRITTEN & 0xFF,   // Written
    WRITE_STEP_CANCELLED & 0xFF, // Removed
    WRITE_STEP_CANCELLED & 0xFF, // Installed
    WRITE_STEP_CANCELLED & 0xFF, // ElevationDeclined
    WRITE_STEP_CANCELLED & 0xFF, // DamagedToldThere
    WRITE_STEP_CANCELLED & 0xFF, // NotForUser
    WRITE_STEP_CANCELLED & 0xFF, // NameNotInSystemCodePage
    WRITE_STEP_CANCELLED & 0xFF, // AnotherRun
};
static_assert(sizeof WRITE_STEP_STATUSES == static_cast<size_t>(RouteOutcome::AnotherRun) + 1,
              "one status for each RouteOutcome");
// The statuses differ in their low byte only.
static_assert((WRITE_STEP_WRITTEN | WRITE_STEP_CANCELLED | WRITE_STEP_DAMAGED | WRITE_STEP_NO_PLAYER |
               WRITE_STEP_STOPPED) >>
                      8 ==
                  WRITE_STEP_WRITTEN >> 8,
              "the write step's statuses share their upper bytes");

int writeStepStatusFor(RouteOutcome outcome) {
    return static_cast<int>((WRITE_STEP_WRITTEN & ~0xFFu) | WRITE_STEP_STATUSES[static_cast<size_t>(outcome)]);
}

// The code in the status's low half (a code that does not fit there, or
// none, reads as the system's "cannot read from the specified device").
int ownFileFailedStatus(uint32_t error) {
    if (error == 0 || error > WRITE_STEP_ERROR_MASK)
        error = ERROR_READ_FAULT_CODE;
    return static_cast<int>(WRITE_STEP_OWN_FILE_FAILED | error);
}

OwnImage openShownImage(const FileIdentity &shown, uint32_t *error) {
    FileIdentity opened;
    if (!openOwnImageFile(error) || !packageFileIdentity(&opened, error))
        return OwnImage::Failed;
    *error = 0;
    if (!isRunningImage(error))
        return *error != 0 ? OwnImage::Failed : OwnImage::NotTheShownFile;
    return opened == shown && isMappedImageFile(opened) ? OwnImage::Opened : OwnImage::NotTheShownFile;
}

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
static RouteOutcome readWriteStepStatus(uint32_t status, const char *ownPath, const char *path, uint64_t payloadLength,
                                        bool *retry) {
    *retry = false;
    uint32_t error = 0;
    switch (status) {
    case WRITE_STEP_WRITTEN:
        if (payloadLength == FILE_GONE) {
            if (path == nullptr || !fileExists(path))
                return RouteOutcome::Written;
            *retry = askRetryAfterFailedRemoval(path, ERROR_FILE_EXISTS_CODE);
            return RouteOutcome::WriteCancelled;
        }
        if (fileHasLength(path, payloadLength, &error))
            return RouteOutcome::Written;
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

// The write step's arguments for the opened package: its identity, which
// the write step checks its own file against, and an unattended run's
// switch (it shows no box either, and with "/SILENT" only its progress).
static bool composeArguments(const Switches &switches, char (&arguments)[COMPOSED_SIZE], uint32_t *error) {
    FileIdentity shown;
    if (!packageFileIdentity(&shown, error))
        return false;
    char identity[WRITE_STEP_ARGUMENTS_SIZE];
    formatWriteStepArguments(shown, identity);
    return composeText(arguments, identity, switches.silent ? " /S" : switches.progress ? " /SILENT" : "", "");
}

RouteOutcome runWriteStep(const RouteRun &run, const char *path, uint64_t payloadLength) {
    for (;;) {
        uint32_t status = 0;
        uint32_t error = 0;
        bool retry = false;
        char arguments[COMPOSED_SIZE];
        switch (composeArguments(run.switches, arguments, &error) ? runPackageElevated(arguments, &status, &error)
                                                                  : ElevatedRun::Failed) {
        case ElevatedRun::Finished: {
            RouteOutcome outcome = readWriteStepStatus(status, run.ownPath, path, payloadLength, &retry);
            if (!retry)
                return outcome;
            break;
        }
        case ElevatedRun::Declined:
            return RouteOutcome::ElevationDeclined;
        case ElevatedRun::Failed:
            if (!askRetryAfterFailedWrite(path, error))
                return RouteOutcome::WriteCancelled;
            break;
        }
    }
}

bool writesHere(const RouteRun &run, bool forEveryone) {
    return !forEveryone || (run.unattended && run.elevated);
}
