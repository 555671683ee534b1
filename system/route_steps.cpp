// Steps that both routes take.
#include "system/route_steps.h"

#include "core/bounded_text.h"
#include "core/display_name.h"
#include "core/run_state.h"
#include "core/uninstall_entry.h"
#include "core/windows_error_codes.h"
#include "system/code_page.h"
#include "system/messages.h"
#include "system/one_run.h"
#include "system/package_file.h"
#include "system/services.h"

RouteOutcome takeDisplayName(const ContainerHeader &header) {
    copyNameField(header, nameBuffer);
    if (!isSafeDisplayName(nameBuffer, NAME_FIELD_SIZE))
        return RouteOutcome::Damaged;
    // Where this process's code page is not UTF-8, the dialog and the file
    // names take the name in the system's.
    if (!convertText(CodePage::Utf8, CodePage::Process, nameBuffer, nameBuffer, NAME_BUFFER_SIZE))
        return RouteOutcome::NameNotInSystemCodePage;
    return RouteOutcome::Written;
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

static bool sameText(const char *a, const char *b) {
    while (*a == *b && *a != '\0')
        ++a, ++b;
    return *a == *b;
}

bool composeRemovalPaths(const char *fileName, bool forEveryone, RemovalPaths *paths) {
    char own[9];
    installedFileFolderName(fileName, own);
    removerFolderName(fileName, paths->formerFolderName);
    if (sameText(own, paths->formerFolderName))
        paths->formerFolderName[0] = '\0';
    paths->forEveryone = forEveryone;
    bool removers = forEveryone ? programFilesPath(REMOVERS_FOLDER, paths->removersFolder)
                                : userProgramsPath(REMOVERS_FOLDER, paths->removersFolder);
    // The entry's command lines: the remover's path in quotes, then " /S"
    // for the quiet one.
    return removers && copyText(paths->fileName, fileName) &&
           composeText(paths->removerFolder, paths->removersFolder, "\\", own) &&
           composeText(paths->removerPath, paths->removerFolder, "\\", REMOVER_FILE) &&
           composeText(paths->uninstallString, "\"", paths->removerPath, "\"") &&
           composeText(paths->quietUninstallString, "\"", paths->removerPath, "\" /S");
}

// The entry's key as the Retry box names it.
static bool entryName(char (&out)[512], const RemovalPaths &paths) {
    return copyText(out, paths.forEveryone ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") &&
           appendText(out, UNINSTALL_KEY_PREFIX) && appendText(out, paths.fileName);
}

bool leaveRemoval(const ContainerHeader &header, const RemovalPaths &paths, const char *displayIcon,
                  RouteOutcome *stopped) {
    *stopped = RouteOutcome::WriteCancelled;
    uint32_t error = 0;
    while (!createFolders(paths.removerFolder, &error) ||
           !writeRemover(paths.removerPath, header, paths.forEveryone, &error))
        if (!askRetryAfterFailedWrite(paths.removerPath, error))
            return false;
    // The icon's file and its index, as the list reads the value: a path
    // alone that holds a comma would be read as a path up to its last
    // comma and an index after it. Every path fits with the two more.
    char icon[COMPOSED_SIZE + 2];
    copyText(icon, displayIcon);
    appendText(icon, ",0");
    const char *none = nullptr;
    UninstallEntry entry = {paths.fileName,
                            paths.forEveryone,
                            nameBuffer,
                            icon,
                            header.details.version[0] != '\0' ? header.details.version : none,
                            header.details.publisher[0] != '\0' ? header.details.publisher : none,
                            header.payloadLength,
                            paths.uninstallString,
                            paths.quietUninstallString};
    char key[512];
    entryName(key, paths);
    while (!writeUninstallEntry(entry, &error))
        if (!askRetryAfterFailedWrite(key, error))
            return false;
    // The entry names this remover now: an earlier install's in the former
    // folder is nobody's any more.
    if (paths.formerFolderName[0] != '\0')
        removeFormerRemover(paths.removersFolder, paths.formerFolderName, paths.fileName);
    return true;
}

RouteOutcome beginRemoval(const RemovalPaths &paths, RunMode mode) {
    if (mode == RunMode::RemoveRemover) {
        removeRemoverWhenDone(paths.removerPath, paths.removerFolder, paths.removersFolder);
        return RouteOutcome::Removed;
    }
    return claimInstalledFile(paths.fileName) ? RouteOutcome::Written : RouteOutcome::AnotherRun;
}

bool deleteAskingOnFailure(const char *path) {
    uint32_t error = 0;
    while (!deleteFile(path, &error))
        if (!askRetryAfterFailedRemoval(path, error))
            return false;
    return true;
}

RouteOutcome removeEntryAndRemover(const RemovalPaths &paths) {
    uint32_t error = 0;
    char key[512];
    entryName(key, paths);
    while (!removeUninstallEntry(paths.fileName, paths.forEveryone, &error))
        if (!askRetryAfterFailedRemoval(key, error))
            return RouteOutcome::WriteCancelled;
    while (!startRemoverRemoval(run.mode == RunMode::WriteStep, &error))
        if (!askRetryAfterFailedRemoval(paths.removerPath, error))
            return RouteOutcome::WriteCancelled;
    return RouteOutcome::Written;
}

bool writesHere(bool forEveryone) {
    return !forEveryone || (isUnattended(run.switches) && run.elevated);
}
