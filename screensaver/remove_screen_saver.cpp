// The remover of a stand-alone screen saver: the saver, its entry and its
// remover go, and the user's setting where it names the saver.
#include "screensaver/remove_screen_saver.h"

#include "screensaver/screen_saver_paths.h"
#include "steps/payload.h"
#include "steps/removal.h"
#include "steps/write_step.h"
#include "system/removal.h"
#include "ui/messages.h"
#include "ui/showing.h"

RouteOutcome removeScreenSaver(const ContainerHeader &header, const RouteRun &run) {
    ScreenSaverPaths paths;
    bool forEveryone = header.kind == PackageKind::ScreenSaverRemover;
    RouteOutcome stopped;
    if (!preparePaths(header, forEveryone, &paths, &stopped) || !beginRemoval(run, paths.removal, &stopped))
        return stopped;
    // A saver deleted by hand already: the entry still goes.
    bool removesHere = run.mode == RunMode::WriteStep || writesHere(run, forEveryone);
    if (run.mode != RunMode::WriteStep && !askToRemove(nameBuffer))
        return RouteOutcome::Declined;
    // Whether the user's setting names the saver is asked while the saver
    // is there: it may name it by its short name, which goes with the file.
    bool named = screenSaverSettingNames(paths.targetPath);
    if (removesHere) {
        // The copy that removes the remover first, the entry last: at every
        // point the entry names a remover that is there, or one that goes.
        stopped = startRemoverCopy(run, paths.removal) && deleteAskingOnFailure(paths.targetPath)
                      ? removeEntry(paths.removal)
                      : RouteOutcome::WriteCancelled;
        if (run.mode == RunMode::WriteStep)
            return stopped;
    } else {
        stopped = runWriteStep(run, paths.targetPath, FILE_GONE);
    }
    if (stopped != RouteOutcome::Written)
        return stopped;
    // The setting is the user's, so the user's run forgets it where it
    // named the saver.
    if (named)
        forgetScreenSaverSetting();
    return RouteOutcome::Removed;
}
