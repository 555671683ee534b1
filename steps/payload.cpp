// The package's name and payload for the routes, and the Retry loops
// around a write or a deletion.
#include "steps/payload.h"

#include "core/display_name.h"
#include "ui/showing.h"
#include "system/code_page.h"
#include "system/package_file.h"
#include "system/removal.h"
#include "ui/messages.h"
#include "ui/progress_window.h"

bool takeDisplayName(const ContainerHeader &header, RouteOutcome *stopped) {
    copyNameField(header, nameBuffer);
    *stopped = RouteOutcome::Damaged;
    if (!isSafeDisplayName(nameBuffer, NAME_FIELD_SIZE))
        return false;
    // Where this process's code page is not UTF-8, the dialog and the file
    // names take the name in the system's.
    *stopped = RouteOutcome::NameNotInSystemCodePage;
    return convertText(CodePage::Utf8, CodePage::Process, nameBuffer, nameBuffer, NAME_BUFFER_SIZE);
}

bool writePayload(const char *path, const ContainerHeader &header, RouteOutcome *stopped) {
    const uint32_t *checksum = header.hasIntegrityRecord ? &header.payloadChecksum : nullptr;
    for (;;) {
        uint32_t error = 0;
        PayloadCopy copy =
            writeFileFromPackage(path, header.payloadStart, header.payloadLength, checksum, copyProgressed, &error);
        // A failed write keeps the progress window for its Retry box, which
        // belongs to it; every other end closes it.
        if (copy != PayloadCopy::Failed)
            endCopyProgress();
        switch (copy) {
        case PayloadCopy::Written:
            return true;
        case PayloadCopy::ChecksumMismatch:
            *stopped = RouteOutcome::Damaged; // no retry: the same bytes would come again
            return false;
        case PayloadCopy::Stopped:
            *stopped = RouteOutcome::Declined; // Cancel in the progress window: the user's choice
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

bool deleteAskingOnFailure(const char *path) {
    uint32_t error = 0;
    while (!deleteFile(path, &error))
        if (!askRetryAfterFailedRemoval(path, error))
            return false;
    return true;
}
