// The route for packages tagged "MOD": a module for the player. Without the
// player, offer its download page; with it, write the module into the
// player's folder, record its path, and start the player's host.
#include "install_module.h"

#include "bounded_text.h"
#include "container.h"
#include "display_name.h"
#include "messages.h"
#include "player_record.h"
#include "route_steps.h"
#include "services.h"
#include "../dialogs/confirm_dialog.h"

static const char HOST_PROGRAM[] = "y7 screen savers.scr";

// The route's working buffers: 255 characters and a NUL each.
struct ModulePaths {
    char moduleFile[256];
    char hostPath[256];
};

// Composes both paths, or gives false when either would not fit: nothing is
// ever cut. The folder text ends with its own backslash.
static bool composePaths(const char *playerDirectory, const char *displayName, ModulePaths *paths) {
    if (!copyText(paths->moduleFile, playerDirectory) || !appendText(paths->moduleFile, displayName) ||
        !appendText(paths->moduleFile, ".ss"))
        return false;
    const char *host = joinText(playerDirectory, HOST_PROGRAM);
    return host != nullptr && copyText(paths->hostPath, host);
}

static void offerDownloadPage() {
    showDialog("ERR");
    if (confirmed)
        shellOpen(DOWNLOAD_PAGE_URL, nullptr);
}

void installModule(const unsigned char *image, int32_t length, uint32_t payloadOffset) {
    // The player is looked for before the user is asked anything.
    if (loadPlayerRecord() != PLAYER_DETECTED) {
        offerDownloadPage();
        return;
    }

    copyNameField(image, payloadOffset);

    char playerDirectory[PLAYER_DIRECTORY_SIZE];
    ModulePaths paths;
    if (!readPlayerDirectory(playerRecord, playerDirectory) ||
        !isSafeDisplayName(nameBuffer, NAME_FIELD_SIZE) ||
        !composePaths(playerDirectory, nameBuffer, &paths)) {
        showDamagedPackage();
        return;
    }

    showDialog("INSTALL");
    if (!confirmed)
        return;

    // The old module is not deleted first: the write replaces it in one
    // step, and keeps it when the write fails.
    if (!writePayload(paths.moduleFile, image, length, payloadOffset))
        return;

    // The module is complete on disk before its path goes into the record,
    // and the record is saved before the host is started.
    writeModulePath(playerRecord, paths.moduleFile);
    while (savePlayerRecord() != 1) {
        char path[256] = "KORVEL.ini";
        recordPath(path);
        if (!askRetryAfterFailedWrite(path))
            return;
    }
    replaceSelfWith(paths.hostPath, nullptr, 0);
}
