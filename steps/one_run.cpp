// The one-run claim as the routes take it.
#include "steps/one_run.h"

#include "system/one_run.h"
#include "ui/messages.h"

bool claimForThisRun(const RouteRun &run, const char *fileName, bool removal) {
    Claim claim = claimInstalledFile(fileName, run.unattended, run.mode == RunMode::WriteStep, removal);
    if (claim == Claim::HeldUnseen)
        tellAnotherRunHolds(fileName);
    return claim == Claim::Claimed;
}
