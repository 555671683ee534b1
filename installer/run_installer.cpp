// The installer's main routine: own file -> container header -> route ->
// outcome.
#include "installer/run_installer.h"

#include "core/container.h"
#include "core/exit_codes.h"
#include "core/route_outcome.h"
#include "module/install_module.h"
#include "module/remove_module.h"
#include "screensaver/install_screen_saver.h"
#include "screensaver/remove_screen_saver.h"
#include "steps/write_step.h"
#include "system/package_file.h"
#include "ui/messages.h"
#include "ui/showing.h"

RunState run;

// What each end of a route gives: the status of an unattended run (the
// codes deployment tools know where one fits, the installer's own for the
// rest, core/exit_codes.h) and of an interactive run (0 once a follow-up
// program runs; a remover has nothing to start: 0 once it removed); the
// write step's comes from its own table (steps/write_step.cpp). A table in
// the order of RouteOutcome, rather than switches: it takes a quarter of
// their bytes.
struct EndStatuses {
    short unattended;
    unsigned char interactive;
};

static const EndStatuses END_STATUSES[] = {
    {EXIT_DECLINED, EXIT_NOT_STARTED},      // Declined
    {EXIT_NO_PLAYER, EXIT_NOT_STARTED},     // PlayerMissing
    {EXIT_DAMAGED, EXIT_NOT_STARTED},       // Damaged
    {EXIT_WRITE_FAILED, EXIT_NOT_STARTED},  // WriteCancelled: nobody could retry
    {EXIT_INSTALLED, EXIT_STARTED},         // Started
    {EXIT_WRITE_FAILED, EXIT_NOT_STARTED},  // StartFailed
    {EXIT_WRITE_FAILED, EXIT_NOT_STARTED},  // Written
    {EXIT_INSTALLED, EXIT_STARTED},         // Removed
    {EXIT_INSTALLED, EXIT_NOT_STARTED},     // Installed
    {EXIT_DECLINED, EXIT_NOT_STARTED},      // ElevationDeclined
    {EXIT_DAMAGED, EXIT_NOT_STARTED},       // DamagedToldThere
    {EXIT_NOT_FOR_USER, EXIT_NOT_STARTED},  // NotForUser
    {EXIT_NAME_UNUSABLE, EXIT_NOT_STARTED}, // NameNotInSystemCodePage
    {EXIT_ANOTHER_RUN, EXIT_NOT_STARTED},   // AnotherRun
};
static_assert(sizeof END_STATUSES / sizeof *END_STATUSES == static_cast<size_t>(RouteOutcome::AnotherRun) + 1,
              "one row for each RouteOutcome");

// The one place where a route's end becomes a message and a status. A
// removal's end is confirmed; the other ends need no word: the user chose
// them, or was told already (the Retry/Cancel box, "ERR", or the write
// step's own boxes); the damaged-package box is the run's that found the
// damage.
static int finish(RouteOutcome outcome) {
    // In an unattended run, none shows a box.
    showBoxForEnd(outcome);
    if (run.route.mode == RunMode::WriteStep)
        return writeStepStatusFor(outcome);
    const EndStatuses &statuses = END_STATUSES[static_cast<size_t>(outcome)];
    return run.route.unattended ? statuses.unattended : statuses.interactive;
}

// The package file as the container reader reads it.
static bool readFromPackageFile(void *, uint64_t offset, void *buffer, uint32_t count) {
    return readPackageFile(offset, buffer, count);
}

// How the own file was found.
enum class OwnFile {
    Opened,
    Unopened, // the user's run: it cannot be opened; the run ends silently
    Failed,   // the write step: it cannot be opened or read (*error says why)
    NotShown, // the write step: it is not the file that the user's run showed
};

// The user's run opens the file that its command line names, used as given:
// a relative path resolves against the current directory. The write step
// opens the file of its own running image, never one that its command line
// names, and only if that is the file that the user's run holds open. The
// file stays open to the end.
static OwnFile openOwnFile(uint32_t *error) {
    // The copy that removes a remover is a file of the write step's own
    // making, in the temporary folder: it opens itself as the user's run
    // does, sharing the deletion that removes it when it ends.
    if (run.route.mode != RunMode::WriteStep)
        return openPackageFile(run.route.ownPath, run.route.mode == RunMode::RemoveRemover) ? OwnFile::Opened
                                                                                            : OwnFile::Unopened;
    switch (openShownImage(run.shownFile, error)) {
    case OwnImage::Opened:
        return OwnFile::Opened;
    case OwnImage::NotTheShownFile:
        return OwnFile::NotShown;
    case OwnImage::Failed:
        break;
    }
    return OwnFile::Failed;
}

// The scope, decided once: the write step's is everyone's (it exists for
// that); otherwise as the switches say, and without them for everyone
// unless the user cannot have administrator rights (a standard user, who
// could only give another person's password).
static bool installsForEveryone() {
    const Switches &switches = run.route.switches;
    if (run.route.mode == RunMode::WriteStep)
        return true;
    if (switches.currentUser || switches.allUsers)
        return !switches.currentUser;
    return run.canElevate;
}

const RouteRun &decideRun() {
    RouteRun &route = run.route;
    route.unattended = isUnattended(route.switches);
    route.forEveryone = installsForEveryone();
    // The remover's copy is nobody's to watch: it shows nothing.
    audience.unattended = route.unattended || route.mode == RunMode::RemoveRemover;
    audience.silent = route.switches.silent;
    return route;
}

int runInstaller() {
    const RouteRun &route = decideRun();
    // A command line that starts like the write step's but is not its
    // whole form is nobody's: nothing is read or written for it.
    if (route.mode == RunMode::Refused)
        return EXIT_NOT_STARTED;
    if (route.switches.help && route.mode == RunMode::Confirm) {
        showSwitches();
        return EXIT_STARTED;
    }
    uint32_t error = 0;
    switch (openOwnFile(&error)) {
    case OwnFile::Opened:
        break;
    case OwnFile::Unopened:
        return EXIT_NOT_STARTED; // an own file that cannot be opened ends the run silently
    case OwnFile::Failed:
        return ownFileFailedStatus(error); // the user's run says so
    case OwnFile::NotShown:
        return finish(RouteOutcome::Damaged);
    }

    // What the dialog needs and nothing more: the container header, the PE
    // headers, the name field, and the 0-7 bytes between the payload and a
    // certificate table.
    ContainerHeader header;
    CertificateTable table;
    ContainerStatus status = ContainerStatus::UnknownKind;
    // Nor does one that cannot be read.
    if (!readPackage(readFromPackageFile, nullptr, packageFileLength(), &header, &table, &status))
        return route.mode == RunMode::WriteStep ? ownFileFailedStatus(packageFileError()) : EXIT_NOT_STARTED;
    switch (status) {
    case ContainerStatus::UnknownKind:
        return EXIT_NOT_STARTED;
    case ContainerStatus::Damaged:
        return finish(RouteOutcome::Damaged);
    case ContainerStatus::Valid:
        break;
    }
    audience.removing = isRemoverKind(header.kind);
    switch (header.kind) {
    case PackageKind::ScreenSaver:
        return finish(installScreenSaver(header, route));
    case PackageKind::Module:
        return finish(installModule(header, route));
    case PackageKind::ScreenSaverRemover:
    case PackageKind::UserScreenSaverRemover:
        return finish(removeScreenSaver(header, route));
    default:
        return finish(removeModule(header, route));
    }
}
