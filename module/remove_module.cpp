// The remover of a player module: the module, its path in the player's
// record where it names the module, the entry and the remover go.
#include "module/remove_module.h"

#include "module/module_paths.h"
#include "module/player_record.h"
#include "steps/payload.h"
#include "steps/removal.h"
#include "steps/write_step.h"
#include "ui/messages.h"
#include "ui/showing.h"

RouteOutcome removeModule(const ContainerHeader &header, const RouteRun &run) {
    ModulePaths paths;
    RouteOutcome stopped;
    if (!prepareName(header, &paths.removal, &stopped) || !beginRemoval(run, paths.removal, &stopped))
        return stopped;
    // Without the player the module's place is unknown, and its record is
    // gone: the entry and the remover still go.
    bool found = findPlayer(header, &paths, &stopped);
    if (!found && stopped == RouteOutcome::WriteCancelled)
        return stopped;
    if (run.mode != RunMode::WriteStep && !askToRemove(nameBuffer))
        return RouteOutcome::Declined;
    if (run.mode == RunMode::WriteStep || writesHere(run, true)) {
        // As a saver's removal: the remover's copy first, the entry last.
        if (!startRemoverCopy(run, paths.removal) ||
            (found && (!deleteAskingOnFailure(paths.moduleFile) || forgetModulePath(paths.moduleFile) != 1)))
            return RouteOutcome::WriteCancelled;
        stopped = removeEntry(paths.removal);
        return run.mode == RunMode::WriteStep || stopped != RouteOutcome::Written ? stopped : RouteOutcome::Removed;
    }
    stopped = runWriteStep(run, found ? paths.moduleFile : nullptr, FILE_GONE);
    return stopped == RouteOutcome::Written ? RouteOutcome::Removed : stopped;
}
