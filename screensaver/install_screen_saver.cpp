// The route for packages tagged "SCR": write the screen saver (into the
// Windows folder for everyone, or into a folder of its own under the
// user's programs folder for the current user), hand it to the Display
// control panel's installation entry, and start it.
#include "screensaver/install_screen_saver.h"

#include "core/bounded_text.h"
#include "core/display_name.h"
#include "core/name_limits.h"
#include "screensaver/screen_saver_paths.h"
#include "steps/one_run.h"
#include "steps/payload.h"
#include "steps/removal.h"
#include "steps/write_step.h"
#include "system/code_page.h"
#include "system/removal.h"
#include "system/services.h"
#include "ui/confirm_dialog.h"
#include "ui/messages.h"

// Composes the other texts (the saver's path and the control panel request)
// once the removal's are composed, or gives false when any would not fit:
// nothing is ever cut. For the current user the saver goes into the
// remover's own folder. rundll32.exe is taken from the Windows folder where
// one is there, and otherwise from the system folder, where every Windows
// of the NT family keeps it.
static bool composePaths(ScreenSaverPaths *paths) {
    const char *fileName = paths->removal.fileName;
    bool target = paths->removal.forEveryone
                      ? windowsPath(fileName, paths->targetPath)
                      : composeText(paths->targetPath, paths->removal.removerFolder, "\\", fileName);
    return target && windowsPath("rundll32.exe", paths->launcherPath) &&
           (fileExists(paths->launcherPath) || systemPath("rundll32.exe", paths->launcherPath)) &&
           composeText(paths->launcherParameters, CONTROL_PANEL_REQUEST_PREFIX, paths->targetPath, "");
}

bool preparePaths(const ContainerHeader &header, bool forEveryone, ScreenSaverPaths *paths, RouteOutcome *stopped) {
    if (!prepareRemovalPaths(header, ".scr", forEveryone, &paths->removal, stopped))
        return false;
    *stopped = RouteOutcome::Damaged;
    return composePaths(paths);
}

// The saver, then what removes it: the write step's part for everyone, the
// user's run's own for the current user.
static RouteOutcome writeSaver(const ContainerHeader &header, const ScreenSaverPaths &paths) {
    // The current user's saver goes into its folder: that comes first.
    uint32_t error = 0;
    while (!paths.removal.forEveryone && !createFolders(paths.removal.removerFolder, &error))
        if (!askRetryAfterFailedWrite(paths.removal.removerFolder, error))
            return RouteOutcome::WriteCancelled;
    RouteOutcome stopped;
    return writePayload(paths.targetPath, header, &stopped) &&
                   leaveRemoval(header, paths.removal, paths.targetPath, &stopped)
               ? RouteOutcome::Written
               : stopped;
}

RouteOutcome installScreenSaver(const ContainerHeader &header, const RouteRun &run) {
    ScreenSaverPaths paths;
    bool forEveryone = run.forEveryone;
    RouteOutcome stopped;
    if (!preparePaths(header, forEveryone, &paths, &stopped))
        return stopped;
    if (!claimForThisRun(run, paths.removal.fileName))
        return RouteOutcome::AnotherRun;
    // The write step derives the same paths from the same checked file and
    // writes; everything else is the user's run's, with the user's rights.
    if (run.mode == RunMode::WriteStep)
        return writeSaver(header, paths);

    // Written for that scope here, or through the elevated write step.
    bool here = writesHere(run, forEveryone);
    if (!run.unattended && !showDialog("INSTALL", !here && !run.elevated))
        return RouteOutcome::Declined;
    stopped = here ? writeSaver(header, paths) : runWriteStep(run, paths.targetPath, header.payloadLength);
    // An administrator who said no to the prompt may still have it for
    // himself or herself alone, without the rights.
    if (stopped == RouteOutcome::ElevationDeclined && !run.switches.allUsers && askToInstallForUserOnly(nameBuffer)) {
        if (preparePaths(header, false, &paths, &stopped))
            stopped = writeSaver(header, paths);
    }
    if (stopped != RouteOutcome::Written)
        return stopped;
    if (run.unattended)
        return RouteOutcome::Installed; // nothing is started

    // The control panel's answer is not looked at: the saver is started
    // whether or not its installation entry ran. The request names the
    // saver by its full path, which selects it for the user who ran this.
    shellOpen(paths.launcherPath, paths.launcherParameters);
    // The saver's path and its two arguments, unquoted; it always fits, as
    // the control panel request, which holds the path after a longer
    // prefix, did.
    char commandLine[COMPOSED_SIZE];
    if (!composeText(commandLine, paths.targetPath, " xxx xxx", "") ||
        replaceSelfWith(paths.targetPath, commandLine) != 0)
        return RouteOutcome::StartFailed;
    return RouteOutcome::Started;
}
