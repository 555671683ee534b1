// The route for packages tagged "MOD": a module for the player. Without the
// player, offer its download page; with it, write the module into the
// player's folder, record its path, and start the player's host.
#include "module/install_module.h"

#include "core/bounded_text.h"
#include "core/display_name.h"
#include "dialogs/confirm_dialog.h"
#include "module/player_record.h"
#include "system/route_steps.h"
#include "system/services.h"

static const char HOST_PROGRAM[] = "y7 screen savers.scr";

// The route's working buffers: 255 characters and a NUL each.
struct ModulePaths {
    char moduleFile[256];
    char hostPath[256];
};

// Composes both paths, or gives false when either would not fit: nothing is
// ever cut. A folder text without its final backslash gets one here, so
// that the module and the host land inside the folder (the record's own
// field stays as it is).
static bool composePaths(const char *playerDirectory, const char *displayName, ModulePaths *paths) {
    char folder[PLAYER_DIRECTORY_SIZE + 1];
    if (!copyFolderWithBackslash(folder, playerDirectory))
        return false;
    if (!copyText(paths->moduleFile, folder) || !appendText(paths->moduleFile, displayName) ||
        !appendText(paths->moduleFile, ".ss"))
        return false;
    const char *host = joinText(folder, HOST_PROGRAM);
    return host != nullptr && copyText(paths->hostPath, host);
}

static void offerDownloadPage() {
    showDialog("ERR");
    if (confirmed)
        shellOpen(DOWNLOAD_PAGE_URL, nullptr);
}

RouteOutcome installModule(const ContainerHeader &header) {
    // The player is looked for before the user is asked anything.
    if (loadPlayerRecord() != PLAYER_DETECTED) {
        offerDownloadPage();
        return RouteOutcome::PlayerMissing;
    }

    copyNameField(header, nameBuffer);

    char playerDirectory[PLAYER_DIRECTORY_SIZE];
    ModulePaths paths;
    if (!readPlayerDirectory(playerRecord, playerDirectory) ||
        !isSafeDisplayName(nameBuffer, NAME_FIELD_SIZE) ||
        !composePaths(playerDirectory, nameBuffer, &paths))
        return RouteOutcome::Damaged;

    showDialog("INSTALL");
    if (!confirmed)
        return RouteOutcome::Declined;

    // The old module is not deleted first: the write replaces it in one
    // step, and keeps it when the write fails.
    RouteOutcome stopped;
    if (!writePayload(paths.moduleFile, header, &stopped))
        return stopped;

    // The module is complete on disk before its path goes into the record,
    // and the record is saved before the host is started. The path fits the
    // field: composePaths kept it to 255 characters.
    writeModulePath(playerRecord, paths.moduleFile);
    if (savePlayerRecord() != 1)
        return RouteOutcome::WriteCancelled;

    if (replaceSelfWith(paths.hostPath, nullptr, 0) != 0)
        return RouteOutcome::StartFailed;
    return RouteOutcome::Started;
}
