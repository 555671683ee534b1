// The installer's main routine: own file -> container header -> route ->
// outcome.
#include "installer/run_installer.h"

#include "core/container.h"
#include "module/install_module.h"
#include "screensaver/install_screen_saver.h"
#include "system/messages.h"
#include "system/package_file.h"
#include "system/route_outcome.h"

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

// Reads what the dialog needs and nothing more: the container header, then
// the name field. False, for a silent end, when the file cannot be read.
static bool readPackageHeader(ContainerHeader *header, ContainerStatus *status) {
    uint64_t length = packageFileLength();
    unsigned char head[CONTAINER_HEADER_END];
    size_t headLength = length < sizeof head ? static_cast<size_t>(length) : sizeof head;
    if (!readPackageFile(0, head, static_cast<uint32_t>(headLength)))
        return false;
    *status = readContainerHead(head, headLength, length, header);
    if (*status != ContainerStatus::Valid)
        return true;
    if (!readPackageFile(header->payloadOffset, header->nameField, NAME_FIELD_SIZE))
        return false;
    *status = checkNameField(*header);
    return true;
}

int runInstaller() {
    // The path is used as the command line gave it: a relative one resolves
    // against the current directory. The file stays open to the end.
    if (!openPackageFile(ownPath))
        return EXIT_NOT_STARTED; // an own file that cannot be opened ends the run silently

    ContainerHeader header;
    ContainerStatus status = ContainerStatus::UnknownKind;
    if (!readPackageHeader(&header, &status))
        return EXIT_NOT_STARTED; // nor does one that cannot be read
    switch (status) {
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
