// The installer's main routine: own file -> container header -> route ->
// outcome.
#include "installer/run_installer.h"

#include "core/container.h"
#include "core/exit_codes.h"
#include "core/windows_error_codes.h"
#include "module/install_module.h"
#include "module/remove_module.h"
#include "screensaver/install_screen_saver.h"
#include "screensaver/remove_screen_saver.h"
#include "system/package_file.h"
#include "system/route_outcome.h"
#include "ui/messages.h"


// What each end of a route gives: the status of an unattended run (the
// codes deployment tools know where one fits, the installer's own for the
// rest, core/exit_codes.h), of the write step (its low byte: the write
// step reports to the user's run what it did), and of an interactive run
// (0 once a follow-up program runs; a remover has nothing to start: 0 once
// it removed). A table in the order of RouteOutcome, rather than three
// switches: it takes a quarter of their bytes.
struct EndStatuses {
    short unattended;
    unsigned char writeStep;
    unsigned char interactive;
};

constexpr EndStatuses ends(int unattended, unsigned writeStep, int interactive) {
    return {static_cast<short>(unattended), static_cast<unsigned char>(writeStep & 0xFF),
            static_cast<unsigned char>(interactive)};
}

static const EndStatuses END_STATUSES[] = {
    ends(EXIT_DECLINED, WRITE_STEP_STOPPED, EXIT_NOT_STARTED),        // Declined
    ends(EXIT_NO_PLAYER, WRITE_STEP_NO_PLAYER, EXIT_NOT_STARTED),     // PlayerMissing
    ends(EXIT_DAMAGED, WRITE_STEP_DAMAGED, EXIT_NOT_STARTED),         // Damaged
    ends(EXIT_WRITE_FAILED, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED),  // WriteCancelled: nobody could retry
    ends(EXIT_INSTALLED, WRITE_STEP_CANCELLED, EXIT_STARTED),         // Started
    ends(EXIT_WRITE_FAILED, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED),  // StartFailed
    ends(EXIT_WRITE_FAILED, WRITE_STEP_WRITTEN, EXIT_NOT_STARTED),    // Written
    ends(EXIT_INSTALLED, WRITE_STEP_CANCELLED, EXIT_STARTED),         // Removed
    ends(EXIT_INSTALLED, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED),     // Installed
    ends(EXIT_DECLINED, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED),      // ElevationDeclined
    ends(EXIT_DAMAGED, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED),       // DamagedToldThere
    ends(EXIT_NOT_FOR_USER, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED),  // NotForUser
    ends(EXIT_NAME_UNUSABLE, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED), // NameNotInSystemCodePage
    ends(EXIT_ANOTHER_RUN, WRITE_STEP_CANCELLED, EXIT_NOT_STARTED),   // AnotherRun
};
static_assert(sizeof END_STATUSES / sizeof *END_STATUSES == static_cast<size_t>(RouteOutcome::AnotherRun) + 1,
              "one row for each RouteOutcome");
// The write step's statuses differ in their low byte only.
static_assert((WRITE_STEP_WRITTEN | WRITE_STEP_CANCELLED | WRITE_STEP_DAMAGED | WRITE_STEP_NO_PLAYER |
               WRITE_STEP_STOPPED) >> 8 == WRITE_STEP_WRITTEN >> 8,
              "the write step's statuses share their upper bytes");

// The one place where a route's end becomes a message and a status. A
// removal's end is confirmed; the other ends need no word: the user chose
// them, or was told already (the Retry/Cancel box, "ERR", or the write
// step's own boxes); the damaged-package box is the run's that found the
// damage.
static int finish(RouteOutcome outcome) {
    // In an unattended run, none shows a box.
    showBoxForEnd(outcome);
    const EndStatuses &statuses = END_STATUSES[static_cast<size_t>(outcome)];
    if (run.mode == RunMode::WriteStep)
        return static_cast<int>((WRITE_STEP_WRITTEN & ~0xFFu) | statuses.writeStep);
    return isUnattended(run.switches) ? statuses.unattended : statuses.interactive;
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
    if (run.mode != RunMode::WriteStep)
        return openPackageFile(ownPath, run.mode == RunMode::RemoveRemover) ? OwnFile::Opened : OwnFile::Unopened;
    switch (openOwnImage(run.shownFile, error)) {
    case OwnImage::Opened:
        return OwnFile::Opened;
    case OwnImage::NotTheShownFile:
        return OwnFile::NotShown;
    case OwnImage::Failed:
        break;
    }
    return OwnFile::Failed;
}

// The write step's status for an own file that it could not open or read:
// the code in its low half (a code that does not fit there, or none, reads
// as the system's "cannot read from the specified device").
static int ownFileFailed(uint32_t error) {
    if (error == 0 || error > WRITE_STEP_ERROR_MASK)
        error = ERROR_READ_FAULT_CODE;
    return static_cast<int>(WRITE_STEP_OWN_FILE_FAILED | error);
}

int runInstaller() {
    // A command line that starts like the write step's but is not its
    // whole form is nobody's: nothing is read or written for it.
    if (run.mode == RunMode::Refused)
        return EXIT_NOT_STARTED;
    if (run.switches.help && run.mode == RunMode::Confirm) {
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
        return ownFileFailed(error); // the user's run says so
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
        return run.mode == RunMode::WriteStep ? ownFileFailed(packageFileError()) : EXIT_NOT_STARTED;
    switch (status) {
    case ContainerStatus::UnknownKind:
        return EXIT_NOT_STARTED;
    case ContainerStatus::Damaged:
        return finish(RouteOutcome::Damaged);
    case ContainerStatus::Valid:
        break;
    }
    run.removing = isRemoverKind(header.kind);
    switch (header.kind) {
    case PackageKind::ScreenSaver:
        return finish(installScreenSaver(header, run.mode));
    case PackageKind::Module:
        return finish(installModule(header, run.mode));
    case PackageKind::ScreenSaverRemover:
    case PackageKind::UserScreenSaverRemover:
        return finish(removeScreenSaver(header, run.mode));
    default:
        return finish(removeModule(header, run.mode));
    }
}
