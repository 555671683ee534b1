// The route for packages tagged "SCR": write the screen saver into the
// Windows folder, hand it to the Display control panel's installation
// entry, and start it.
#include "screensaver/install_screen_saver.h"

#include "core/bounded_text.h"
#include "core/display_name.h"
#include "core/name_limits.h"
#include "dialogs/confirm_dialog.h"
#include "core/run_state.h"
#include "system/code_page.h"
#include "system/messages.h"
#include "system/route_steps.h"
#include "system/services.h"

// The route's working buffers: 255 characters and a NUL each.
struct ScreenSaverPaths {
    char targetPath[256];
    char launcherPath[256];
    char launcherParameters[256];
    RemovalPaths removal;
};

static bool copyComposed(char (&out)[256], const char *composed) {
    return composed != nullptr && copyText(out, composed);
}

// Composes every text (the saver's path, the control panel request, and
// where its removal goes), or gives false when any would not fit: nothing
// is ever cut. rundll32.exe is taken from the Windows folder where one is
// there, and otherwise from the system folder, where every Windows of the
// NT family keeps it.
static bool composePaths(const char *displayName, ScreenSaverPaths *paths) {
    char fileName[256];
    return copyText(fileName, displayName) && appendText(fileName, ".scr") &&
           copyComposed(paths->targetPath, windowsPath(fileName)) &&
           copyComposed(paths->launcherPath, windowsPath("rundll32.exe")) &&
           (fileExists(paths->launcherPath) || copyComposed(paths->launcherPath, systemPath("rundll32.exe"))) &&
           copyText(paths->launcherParameters, CONTROL_PANEL_REQUEST_PREFIX) &&
           appendText(paths->launcherParameters, paths->targetPath) &&
           composeRemovalPaths(fileName, &paths->removal);
}

// Takes the name from the package and composes every path from it. The
// name becomes a file name in the Windows folder: one that is not a plain
// file name, or paths that would not fit, make the package unusable, and
// that is decided before the user is asked anything. RouteOutcome::Written
// when all is ready.
static RouteOutcome preparePaths(const ContainerHeader &header, ScreenSaverPaths *paths) {
    copyNameField(header, nameBuffer);
    if (!isSafeDisplayName(nameBuffer, NAME_FIELD_SIZE))
        return RouteOutcome::Damaged;
    // Where this process's code page is not UTF-8, the dialog and the file
    // name take the name in the system's.
    if (!convertText(CodePage::Utf8, CodePage::Process, nameBuffer, nameBuffer, NAME_BUFFER_SIZE))
        return RouteOutcome::NameNotInSystemCodePage;
    return composePaths(nameBuffer, paths) ? RouteOutcome::Written : RouteOutcome::Damaged;
}

RouteOutcome installScreenSaver(const ContainerHeader &header, RunMode mode) {
    ScreenSaverPaths paths;
    RouteOutcome stopped = preparePaths(header, &paths);
    if (stopped != RouteOutcome::Written)
        return stopped;

    // The write step derives the same paths from the same checked file and
    // writes the saver, then what removes it; everything else is the user's
    // run's, with the user's rights.
    if (mode == RunMode::WriteStep)
        return writePayload(paths.targetPath, header, &stopped) &&
                       leaveRemoval(header, paths.removal, paths.targetPath, &stopped)
                   ? RouteOutcome::Written
                   : stopped;

    showDialog("INSTALL");
    if (!confirmed)
        return RouteOutcome::Declined;

    stopped = runWriteStep(paths.targetPath, header.payloadLength);
    if (stopped != RouteOutcome::Written)
        return stopped;

    // The control panel's answer is not looked at: the saver is started
    // whether or not its installation entry ran.
    shellOpen(paths.launcherPath, paths.launcherParameters);
    const char *const arguments[] = {paths.targetPath, "xxx", "xxx"};
    if (replaceSelfWith(paths.targetPath, arguments, 3) != 0)
        return RouteOutcome::StartFailed;
    return RouteOutcome::Started;
}

RouteOutcome removeScreenSaver(const ContainerHeader &header, RunMode mode) {
    ScreenSaverPaths paths;
    RouteOutcome stopped = preparePaths(header, &paths);
    if (stopped != RouteOutcome::Written)
        return stopped;
    switch (mode) {
    case RunMode::RemoveRemover:
        removeRemoverWhenDone(paths.removal.removerPath, paths.removal.removerFolder, paths.removal.removersFolder);
        return RouteOutcome::Removed;
    case RunMode::WriteStep:
        // A saver deleted by hand already: the entry still goes.
        if (!deleteAskingOnFailure(paths.targetPath))
            return RouteOutcome::WriteCancelled;
        return removeEntryAndRemover(paths.removal);
    default:
        break;
    }
    if (!run.silent && !askToRemove(nameBuffer))
        return RouteOutcome::Declined;
    stopped = runWriteStep(paths.targetPath, FILE_GONE);
    if (stopped != RouteOutcome::Written)
        return stopped;
    // The setting is the user's, so the user's run forgets it.
    forgetScreenSaverSetting(paths.targetPath);
    return RouteOutcome::Removed;
}
