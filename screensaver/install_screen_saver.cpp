// The route for packages tagged "SCR": write the screen saver into the
// Windows folder, hand it to the Display control panel's installation
// entry, and start it.
#include "install_screen_saver.h"

#include "bounded_text.h"
#include "container.h"
#include "display_name.h"
#include "messages.h"
#include "route_steps.h"
#include "services.h"
#include "../dialogs/confirm_dialog.h"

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
// is ever cut.
static bool composePaths(const char *displayName, ScreenSaverPaths *paths) {
    return copyComposed(paths->targetPath, windowsPath(displayName)) &&
           appendText(paths->targetPath, ".scr") &&
           copyComposed(paths->launcherPath, windowsPath("rundll32.exe")) &&
           copyText(paths->launcherParameters, "desk.cpl,InstallScreenSaver ") &&
           appendText(paths->launcherParameters, paths->targetPath);
}

void installScreenSaver(const unsigned char *image, int32_t length, uint32_t payloadOffset) {
    copyNameField(image, payloadOffset);

    // The name becomes a file name in the Windows folder: one that is not a
    // plain file name, or paths that would not fit, make the package
    // unusable, and the user is told so before being asked anything.
    ScreenSaverPaths paths;
    if (!isSafeDisplayName(nameBuffer, NAME_FIELD_SIZE) || !composePaths(nameBuffer, &paths)) {
        showDamagedPackage();
        return;
    }

    showDialog("INSTALL");
    if (!confirmed)
        return;

    if (!writePayload(paths.targetPath, image, length, payloadOffset))
        return;

    // The control panel's answer is not looked at: the saver is started
    // whether or not its installation entry ran.
    shellOpen(paths.launcherPath, paths.launcherParameters);
    const char *const arguments[] = {paths.targetPath, "xxx", "xxx"};
    replaceSelfWith(paths.targetPath, arguments, 3);
}
