// The installer's main routine: own file -> container header -> route ->
// outcome.
#include "installer/run_installer.h"

#include "core/container.h"
#include "module/install_module.h"
#include "screensaver/install_screen_saver.h"
#include "system/messages.h"
#include "system/route_outcome.h"
#include "system/services.h"

char ownPath[OWN_PATH_SIZE];

constexpr int EXIT_STARTED = 0;
constexpr int EXIT_NOT_STARTED = 1;

// The one place where a route's end becomes a message and a status. The
// other ends need no word: the user chose them, or was told already (the
// Retry/Cancel box, "ERR").
static int finish(RouteOutcome outcome) {
    switch (outcome) {
    case RouteOutcome::Started:
        return EXIT_STARTED;
    case RouteOutcome::Damaged:
        showDamagedPackage();
        return EXIT_NOT_STARTED;
    case RouteOutcome::Declined:
    case RouteOutcome::PlayerMissing:
    case RouteOutcome::WriteCancelled:
    case RouteOutcome::StartFailed:
        break;
    }
    return EXIT_NOT_STARTED;
}

int runInstaller() {
    int32_t length = -1;
    // The path is used as the command line gave it: a relative one resolves
    // against the current directory.
    unsigned char *image = readWholeFile(ownPath, &length);
    if (image == nullptr)
        return EXIT_NOT_STARTED; // an own file that cannot be read whole ends the run silently

    ContainerHeader header;
    switch (readContainerHeader(image, length, &header)) {
    case ContainerStatus::UnknownKind:
        return EXIT_NOT_STARTED;
    case ContainerStatus::Damaged:
        return finish(RouteOutcome::Damaged);
    case ContainerStatus::Valid:
        break;
    }
    if (header.kind == PackageKind::ScreenSaver)
        return finish(installScreenSaver(header));
    return finish(installModule(header));
}
