// The installer's main routine: own file -> container header -> route.
#include "run_installer.h"

#include "container.h"
#include "messages.h"
#include "services.h"
#include "../module/install_module.h"
#include "../screensaver/install_screen_saver.h"

char ownPath[OWN_PATH_SIZE];

void runInstaller() {
    int32_t length = -1;
    // The path is used as the command line gave it: a relative one resolves
    // against the current directory.
    unsigned char *image = readWholeFile(ownPath, &length);
    if (image == nullptr)
        return; // an own file that cannot be read whole ends the run silently

    ContainerHeader header;
    switch (readContainerHeader(image, length, &header)) {
    case ContainerStatus::UnknownKind:
        return;
    case ContainerStatus::Damaged:
        showDamagedPackage();
        return;
    case ContainerStatus::Valid:
        break;
    }
    if (header.kind == PackageKind::ScreenSaver)
        installScreenSaver(image, length, header.payloadOffset);
    else
        installModule(image, length, header.payloadOffset);
}
