// The removal's steps, both routes': where an install leaves what removes
// it, and how a removal begins and ends.
#include "steps/removal.h"

#include "core/bounded_text.h"
#include "core/uninstall_entry.h"
#include "steps/one_run.h"
#include "ui/showing.h"
#include "steps/payload.h"
#include "system/code_page.h"
#include "system/removal.h"
#include "ui/messages.h"

static bool sameText(const char *a, const char *b) {
    while (*a == *b && *a != '\0')
        ++a, ++b;
    return *a == *b;
}

bool composeRemovalPaths(const char *fileName, bool forEveryone, RemovalPaths *paths) {
    char own[REMOVER_FOLDER_NAME_LENGTH + 1];
    installedFileFolderName(fileName, own);
    removerFolderName(fileName, paths->formerFolderName);
    if (sameText(own, paths->formerFolderName))
        paths->formerFolderName[0] = '\0';
    paths->forEveryone = forEveryone;
    bool removers = programsPath(forEveryone, REMOVERS_FOLDER, paths->removersFolder);
    // The entry's command lines: the remover's path in quotes, then " /S"
    // for the quiet one.
    return removers && copyText(paths->fileName, fileName) &&
           composeText(paths->removerFolder, paths->removersFolder, "\\", own) &&
           composeText(paths->removerPath, paths->removerFolder, "\\", REMOVER_FILE) &&
           composeText(paths->uninstallString, "\"", paths->removerPath, "\"") &&
           composeText(paths->quietUninstallString, "\"", paths->removerPath, "\" /S");
}

bool prepareRemovalPaths(const ContainerHeader &header, const char *extension, bool forEveryone, RemovalPaths *paths,
                         RouteOutcome *stopped) {
    if (!takeDisplayName(header, stopped))
        return false;
    char fileName[256];
    *stopped = RouteOutcome::Damaged;
    return composeText(fileName, nameBuffer, extension, "") && composeRemovalPaths(fileName, forEveryone, paths);
}

// The entry's key as the Retry box names it.
static bool entryName(char (&out)[512], const RemovalPaths &paths) {
    return copyText(out, paths.forEveryone ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") &&
           appendText(out, UNINSTALL_KEY_PREFIX) && appendText(out, paths.fileName);
}

bool leaveRemoval(const ContainerHeader &header, const RemovalPaths &paths, const char *displayIcon,
                  RouteOutcome *stopped) {
    *stopped = RouteOutcome::WriteCancelled;
    uint32_t error = 0;
    while (!createFolders(paths.removerFolder, &error) ||
           !writeRemover(paths.removerPath, header, paths.forEveryone, &error))
        if (!askRetryAfterFailedWrite(paths.removerPath, error))
            return false;
    // The icon's file and its index, as the list reads the value: a path
    // alone that holds a comma would be read as a path up to its last
    // comma and an index after it. Every path fits with the two more.
    char icon[COMPOSED_SIZE + 2];
    copyText(icon, displayIcon);
    appendText(icon, ",0");
    const char *none = nullptr;
    UninstallEntry entry = {paths.fileName,
                            paths.forEveryone,
                            nameBuffer,
                            icon,
                            header.details.version[0] != '\0' ? header.details.version : none,
                            header.details.publisher[0] != '\0' ? header.details.publisher : none,
                            header.payloadLength,
                            paths.uninstallString,
                            paths.quietUninstallString};
    char key[512];
    entryName(key, paths);
    while (!writeUninstallEntry(entry, &error))
        if (!askRetryAfterFailedWrite(key, error))
            return false;
    // The entry names this remover now: an earlier install's in the former
    // folder is nobody's any more.
    if (paths.formerFolderName[0] != '\0')
        removeFormerRemover(paths.removersFolder, paths.formerFolderName, paths.fileName);
    return true;
}

bool beginRemoval(const RouteRun &run, const RemovalPaths &paths, RouteOutcome *stopped) {
    *stopped = RouteOutcome::Removed;
    if (run.mode == RunMode::RemoveRemover) {
        removeRemoverWhenDone(run, paths);
        return false;
    }
    *stopped = RouteOutcome::AnotherRun;
    return claimForThisRun(run, paths.fileName, true);
}

bool startRemoverCopy(const RouteRun &run, const RemovalPaths &paths) {
    uint32_t error = 0;
    while (!startRemoverRemoval(run.mode == RunMode::WriteStep, &error))
        if (!askRetryAfterFailedRemoval(paths.removerPath, error))
            return false;
    return true;
}

RouteOutcome removeEntry(const RemovalPaths &paths) {
    uint32_t error = 0;
    char key[512];
    entryName(key, paths);
    while (!removeUninstallEntry(paths.fileName, paths.forEveryone, &error))
        if (!askRetryAfterFailedRemoval(key, error))
            return RouteOutcome::WriteCancelled;
    return RouteOutcome::Written;
}

void removeRemoverWhenDone(const RouteRun &run, const RemovalPaths &paths) {
    // The removal ended when its runs did; it was finished only if the
    // entry went, its last step.
    endRemoverCopy(run, paths, waitForRemovalRuns(run) && uninstallEntryGone(paths.fileName, paths.forEveryone));
}
