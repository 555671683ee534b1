// The route for packages tagged "SCR": write the screen saver into the
// Windows folder, hand it to the Display control panel's installation
// entry, and start it.
#include "screensaver/install_screen_saver.h"

#include "core/bounded_text.h"
#include "core/display_name.h"
#include "core/name_limits.h"
#include "dialogs/confirm_dialog.h"
#include "system/code_page.h"
#include "system/route_steps.h"
#include "system/services.h"

// The route's working buffers: 255 characters and a NUL each.
struct ScreenSaverPaths {
    char targetPath[256];
    char launcherPath[256];
    char launcherParameters[256];
};

static bool copyComposed(char (&out)[256], const char *composed) {
    return composed != nullptr && copyText(out, composed);
}

// Composes all three texts, or gives false when any would not fit: nothing
// is ever cut. rundll32.exe is taken from the Windows folder where one is
// there, and otherwise from the system folder, where every Windows of the
// NT family keeps it.
static bool composePaths(const char *displayName, ScreenSaverPaths *paths) {
    return copyComposed(paths->targetPath, windowsPath(displayName)) &&
           appendText(paths->targetPath, ".scr") &&
           copyComposed(paths->launcherPath, windowsPath("rundll32.exe")) &&
           (fileExists(paths->launcherPath) || copyComposed(paths->launcherPath, systemPath("rundll32.exe"))) &&
           copyText(paths->launcherParameters, CONTROL_PANEL_REQUEST_PREFIX) &&
           appendText(paths->launcherParameters, paths->targetPath);
}

RouteOutcome installScreenSaver(const ContainerHeader &header, RunMode mode) {
    copyNameField(header, nameBuffer);

    // The name becomes a file name in the Windows folder: one that is not a
    // plain file name, or paths that would not fit, make the package
    // unusable, and that is decided before the user is asked anything.
    ScreenSaverPaths paths;
    if (!isSafeDisplayName(nameBuffer, NAME_FIELD_SIZE))
        return RouteOutcome::Damaged;
    // Where this process's code page is not UTF-8, the dialog and the file
    // name take the name in the system's.
    if (!convertText(CodePage::Utf8, CodePage::Process, nameBuffer, nameBuffer, NAME_BUFFER_SIZE))
        return RouteOutcome::NameNotInSystemCodePage;
    if (!composePaths(nameBuffer, &paths))
        return RouteOutcome::Damaged;

    // The write step derives the same paths from the same checked file and
    // writes; everything else is the user's run's, with the user's rights.
    RouteOutcome stopped;
    if (mode == RunMode::WriteStep)
        return writePayload(paths.targetPath, header, &stopped) ? RouteOutcome::Written : stopped;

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
