// The route for packages tagged "MOD": a module for the player. Without the
// player, offer its download page; with it, write the module into the
// player's folder, record its path, and start the player's host.
#include "module/install_module.h"

#include "core/bounded_text.h"
#include "core/display_name.h"
#include "module/module_paths.h"
#include "module/player_record.h"
#include "steps/one_run.h"
#include "steps/payload.h"
#include "steps/removal.h"
#include "steps/write_step.h"
#include "system/code_page.h"
#include "system/services.h"
#include "ui/confirm_dialog.h"
#include "ui/messages.h"

static const char HOST_PROGRAM[] = "y7 screen savers.scr";

bool prepareName(const ContainerHeader &header, RemovalPaths *removal, RouteOutcome *stopped) {
    return prepareRemovalPaths(header, ".ss", true, removal, stopped);
}

// Composes both paths, or gives false when either would not fit: nothing is
// ever cut. A folder text without its final backslash gets one here, so
// that the module and the host land inside the folder (the record's own
// field stays as it is).
static bool composePaths(const char *playerDirectory, const char *displayName, ModulePaths *paths) {
    char folder[PLAYER_DIRECTORY_SIZE + 1];
    if (!copyFolderWithBackslash(folder, playerDirectory, isProcessLeadByte))
        return false;
    if (!composeText(paths->moduleFile, folder, displayName, ".ss"))
        return false;
    // At most PATH_BUFFER_SIZE - 1 characters, as every composed path.
    return copyTextInto(paths->hostPath, PATH_BUFFER_SIZE, folder) &&
           appendTextInto(paths->hostPath, PATH_BUFFER_SIZE, HOST_PROGRAM);
}

static void offerDownloadPage(const RouteRun &run) {
    // "INSTALL" may have been confirmed already, when the record went away
    // while it was open: only this dialog's answer counts.
    confirmed = false;
    if (run.unattended)
        return; // no dialog, no browser: the exit status says it
    if (showDialog("ERR"))
        shellOpen(DOWNLOAD_PAGE_URL, nullptr);
}

bool findPlayer(const ContainerHeader &header, ModulePaths *paths, RouteOutcome *stopped, bool askWhenHeld) {
    int found = loadPlayerRecord(askWhenHeld);
    *stopped = found == PLAYER_RECORD_CANCELLED ? RouteOutcome::WriteCancelled : RouteOutcome::PlayerMissing;
    if (found != PLAYER_DETECTED)
        return false;
    if (!prepareName(header, &paths->removal, stopped))
        return false;
    *stopped = RouteOutcome::Damaged;
    if (!composePaths(playerFolder, nameBuffer, paths))
        return false;
    *stopped = RouteOutcome::NameNotInSystemCodePage;
    return recordModulePath(paths->moduleFile);
}

// The write step's part: the module, then its path in the record, both
// from what the write step itself read.
static RouteOutcome writeModuleAndRecord(const ContainerHeader &header, const ModulePaths &paths) {
    // The old module is not deleted first: the write replaces it in one
    // step, and keeps it when the write fails.
    RouteOutcome stopped;
    if (!writePayload(paths.moduleFile, header, &stopped))
        return stopped;
    // The module has no icon of its own: the entry shows the remover's.
    if (!leaveRemoval(header, paths.removal, paths.removal.removerPath, &stopped))
        return stopped;
    // The module is complete on disk before the record is saved, read again
    // for each attempt so that what the player wrote meanwhile stays.
    switch (savePlayerRecord(paths.moduleFile)) {
    case 1:
        return RouteOutcome::Written;
    case PLAYER_NOT_DETECTED:
        return RouteOutcome::PlayerMissing;
    default:
        return RouteOutcome::WriteCancelled;
    }
}

RouteOutcome installModule(const ContainerHeader &header, const RouteRun &run) {
    // The player is looked for before the user is asked anything, and again
    // by the write step: the record it patches is the one on disk then, with
    // whatever the player wrote while "INSTALL" was open.
    ModulePaths paths;
    RouteOutcome stopped;
    // The player's record is the machine's: a module is for everyone.
    if (run.mode != RunMode::WriteStep && run.switches.currentUser)
        return RouteOutcome::NotForUser;
    bool found = findPlayer(header, &paths, &stopped);
    if (found && !claimForThisRun(run, paths.removal.fileName))
        return RouteOutcome::AnotherRun;
    if (run.mode == RunMode::WriteStep)
        return found ? writeModuleAndRecord(header, paths) : stopped;
    if (!found) {
        if (stopped == RouteOutcome::PlayerMissing)
            offerDownloadPage(run);
        return stopped;
    }

    bool here = writesHere(run, true);
    if (!run.unattended) {
        if (!showDialog("INSTALL", !here && !run.elevated))
            return RouteOutcome::Declined;
        // The player may have moved its folder while "INSTALL" was open:
        // the write step writes where the record says then, and this run
        // looks for the module there. A record that cannot be read now, or
        // is gone, is the write step's to ask about or report; this run
        // keeps the paths it had.
        // In .bss: more than a page of stack would need the run-time's
        // stack probe, which this program does without.
        static ModulePaths now;
        RouteOutcome unread;
        if (findPlayer(header, &now, &unread, false))
            paths = now;
    }

    stopped = here ? writeModuleAndRecord(header, paths) : runWriteStep(run, paths.moduleFile, header.payloadLength);
    if (stopped == RouteOutcome::PlayerMissing)
        offerDownloadPage(run); // the record went away while "INSTALL" was open
    if (stopped != RouteOutcome::Written)
        return stopped;
    if (run.unattended)
        return RouteOutcome::Installed; // nothing is started

    // The record is saved before the host is started; the host's path comes
    // from the record as the write step left it.
    // The host takes no arguments: an empty command line, in a buffer that
    // the process creation may write to.
    char noArguments[] = "";
    if (!findPlayer(header, &paths, &stopped) || replaceSelfWith(paths.hostPath, noArguments) != 0)
        return RouteOutcome::StartFailed;
    return RouteOutcome::Started;
}
