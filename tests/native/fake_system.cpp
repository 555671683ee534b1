// Fakes of the services, the message boxes and the dialogs, for the route
// tests on the host.
#include "tests/native/fake_system.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/bounded_text.h"
#include "core/crc32c.h"
#include "core/remover_image.h"
#include "core/uninstall_entry.h"
#include "core/utf8.h"
#include "installer/run_installer.h"
#include "installer/run_state.h"
#include "module/player_record.h"
#include "steps/removal.h"
#include "system/code_page.h"
#include "system/one_run.h"
#include "system/package_file.h"
#include "system/removal.h"
#include "system/services.h"
#include "ui/confirm_dialog.h"
#include "ui/messages.h"
#include "ui/progress_window.h"
#include "ui/showing.h"

namespace fake {

static System current;

System &system() {
    return current;
}

void reset() {
    current = System();
    run = RunState();
    audience = Audience();
    std::memset(nameBuffer, 0, sizeof nameBuffer);
    confirmed = false;
    playerRecord = nullptr;
    // An administrator's run, not elevated yet, as the user starts it.
    run.canElevate = true;
}

FileIdentity identityOf(const std::string &path) {
    auto found = current.identities.find(path);
    if (found != current.identities.end())
        return found->second;
    FileIdentity identity = {0x5EEDC0DE, 0x1000 + current.identities.size()};
    current.identities[path] = identity;
    return identity;
}

void renameOver(const std::string &from, const std::string &to) {
    FileIdentity identity = identityOf(from);
    current.files[to] = current.files[from];
    current.files.erase(from);
    current.identities[to] = identity;
    current.identities.erase(from);
}

const RouteRun &route(RunMode mode) {
    run.route.mode = mode;
    return decideRun();
}

int runInstallerIn(RunMode mode) {
    run.route.mode = mode;
    if (mode == RunMode::WriteStep)
        run.shownFile = identityOf(run.route.ownPath);
    return runInstaller();
}

static unsigned char *allocate(std::size_t size) {
    current.allocations.push_back(std::make_unique<unsigned char[]>(size > 0 ? size : 1));
    return current.allocations.back().get();
}

static const Bytes *find(const char *path) {
    auto found = current.files.find(path);
    return found == current.files.end() ? nullptr : &found->second;
}

} // namespace fake

using fake::current;

constexpr std::uint32_t ERROR_HANDLE_EOF_CODE = 38;

// Dialogs.

bool showDialog(const char *resourceName, bool shield) {
    std::string step = std::string("dialog ") + resourceName;
    if (std::strcmp(resourceName, "INSTALL") == 0)
        step += ": " + std::string(nameBuffer, boundedLength(nameBuffer, NAME_BUFFER_SIZE));
    current.shield = shield;
    current.journal.push_back(step);
    if (current.whileDialogOpen)
        current.whileDialogOpen();
    if (current.dialogAnswers.empty()) {
        ADD_FAILURE() << "no answer given for " << step;
        return confirmed;
    }
    bool pressedFirst = current.dialogAnswers.front();
    current.dialogAnswers.pop_front();
    if (pressedFirst)
        confirmed = true; // as the real procedure: set, never set back
    return confirmed;
}

// The progress window: the fakes' copies are instant and show none (the
// journal's "copy stopped" stands for its Cancel), so it has nothing to
// close.

bool copyProgressed(uint64_t, uint64_t) {
    return true;
}

void endCopyProgress() {
}

void *copyProgressWindow() {
    return nullptr;
}

// Message boxes.

// As the real boxes: none in a run that nobody answers, where each ends as
// Cancel would; the journal says which was not shown.
static bool unattended(const std::string &step) {
    if (shows(Shown::Box))
        return false;
    current.journal.push_back("no box: " + step);
    return true;
}

void showBoxForEnd(RouteOutcome outcome) {
    const char *step = outcome == RouteOutcome::Damaged                   ? "damaged box"
                       : outcome == RouteOutcome::NameNotInSystemCodePage ? "name not in code page box"
                       : outcome == RouteOutcome::NotForUser              ? "module is for everyone box"
                       : outcome == RouteOutcome::Removed                 ? "removed box"
                                                                          : nullptr;
    if (step != nullptr && !unattended(step))
        current.journal.push_back(step);
}

// Where another run holds the file unseen; the fake claim gives no such
// holder (the end-to-end tests show the box).
void tellAnotherRunHolds(const char *fileName) {
    current.journal.push_back("another run box " + std::string(fileName));
}

void showSwitches() {
    if (!unattended("switches box"))
        current.journal.push_back("switches box");
}

bool askToInstallForUserOnly(const char *name) {
    if (unattended("ask for the user only"))
        return false;
    current.journal.push_back("ask for the user only " + std::string(name));
    if (current.forUserOnlyAnswers.empty()) {
        ADD_FAILURE() << "no answer given for the offer to install for the user only";
        return false;
    }
    bool yes = current.forUserOnlyAnswers.front();
    current.forUserOnlyAnswers.pop_front();
    return yes;
}

static bool answerRetry(const std::string &step, const char *path) {
    if (unattended(step))
        return false;
    current.journal.push_back(step);
    if (current.whileRetryOpen)
        current.whileRetryOpen();
    if (current.retryAnswers.empty()) {
        ADD_FAILURE() << "no answer given for the Retry/Cancel box on " << path;
        return false;
    }
    bool retry = current.retryAnswers.front();
    current.retryAnswers.pop_front();
    return retry;
}

bool askRetryAfterFailedWrite(const char *path, uint32_t error) {
    return answerRetry("ask retry " + std::string(path) + ": " + std::to_string(error), path);
}

bool askRetryAfterFailedRemoval(const char *path, uint32_t error) {
    return answerRetry("ask retry remove " + std::string(path) + ": " + std::to_string(error), path);
}

bool askToRemove(const char *name) {
    // An unattended removal asks nothing and removes.
    if (!shows(Shown::Box))
        return true;
    current.journal.push_back("ask remove " + std::string(name));
    if (current.removeAnswers.empty()) {
        ADD_FAILURE() << "no answer given for Remove " << name;
        return false;
    }
    bool yes = current.removeAnswers.front();
    current.removeAnswers.pop_front();
    return yes;
}

bool askRetryAfterFailedRead(const char *path, uint32_t error) {
    return answerRetry("ask retry read " + std::string(path) + ": " + std::to_string(error), path);
}

// Services.

bool fileExists(const char *path) {
    return fake::find(path) != nullptr;
}

namespace fake {

constexpr std::uint32_t ERROR_FILE_NOT_FOUND_CODE = 2;

// Opens the file for reading as the real services do: the file, or null
// with the code of a failure given by the test or of a file not there.
static const Bytes *openForReading(const char *path, std::uint32_t *error) {
    auto failures = current.readFailures.find(path);
    if (failures != current.readFailures.end() && !failures->second.empty()) {
        *error = failures->second.front();
        failures->second.pop_front();
        return nullptr;
    }
    const Bytes *file = find(path);
    *error = file == nullptr ? ERROR_FILE_NOT_FOUND_CODE : 0;
    return file;
}

} // namespace fake

bool fileHasLength(const char *path, uint64_t length, uint32_t *error) {
    constexpr std::uint32_t ERROR_FILE_INVALID_CODE = 1006;
    const fake::Bytes *file = fake::openForReading(path, error);
    if (file != nullptr && file->size() != length)
        *error = ERROR_FILE_INVALID_CODE;
    return file != nullptr && file->size() == length;
}

unsigned char *readFileOfLength(const char *path, uint32_t length, uint32_t *error) {
    const fake::Bytes *file = fake::openForReading(path, error);
    if (file == nullptr || file->size() != length)
        return nullptr; // *error is 0 for a file of another length
    unsigned char *copy = fake::allocate(file->size());
    std::memcpy(copy, file->data(), file->size());
    return copy;
}

namespace fake {

// A write that the test made fail, or a failure of its own: journalled,
// with the code in *error.
static bool failed(const char *path, std::uint32_t code, std::uint32_t *error) {
    *error = code;
    current.journal.push_back("write failed " + std::string(path) + ": " + std::to_string(code));
    return false;
}

static bool failureGiven(const char *path, std::uint32_t *error) {
    auto failures = current.writeFailures.find(path);
    if (failures == current.writeFailures.end() || failures->second.empty())
        return false;
    std::uint32_t code = failures->second.front();
    failures->second.pop_front();
    failed(path, code, error);
    return true;
}

static bool written(const char *path, Bytes bytes) {
    current.files[path] = std::move(bytes);
    current.journal.push_back("write " + std::string(path));
    return true;
}

} // namespace fake

bool writeWholeFile(const char *path, const void *bytes, uint32_t count, uint32_t *error) {
    if (fake::failureGiven(path, error))
        return false;
    const unsigned char *from = static_cast<const unsigned char *>(bytes);
    return fake::written(path, fake::Bytes(from, from + count));
}

// The package file.

// Sharing deletion or not is the same here: nothing else opens the file.
bool openPackageFile(const char *path, bool) {
    const fake::Bytes *file = fake::find(path);
    if (file == nullptr)
        return false;
    current.package = *file;
    current.packageOpen = true;
    current.packagePath = path;
    current.packageIdentity = fake::identityOf(path);
    return true;
}

// The write step: the file of its running image.
bool openOwnImageFile(uint32_t *error) {
    if (current.ownImageFailure != 0) {
        *error = current.ownImageFailure;
        return false;
    }
    // Run alone (not started by a user's run of the fakes), its image is
    // the file its own path names.
    std::string image = current.imagePath.empty() ? std::string(run.route.ownPath) : current.imagePath;
    const fake::Bytes *file = fake::find(image.c_str());
    if (file == nullptr) {
        *error = fake::ERROR_FILE_NOT_FOUND_CODE;
        return false;
    }
    current.package = *file;
    current.packageOpen = true;
    current.packagePath = image;
    current.packageIdentity = fake::identityOf(image);
    return true;
}

// The file at the image's path is the running image while it has its bytes.
bool isRunningImage(uint32_t *) {
    return current.imagePath.empty() || current.package == current.image;
}

// The fakes' mappings always name the file they were made from.
bool isMappedImageFile(const FileIdentity &) {
    return true;
}

bool packageFileIdentity(FileIdentity *identity, uint32_t *) {
    *identity = current.packageIdentity;
    return true;
}

uint32_t packageFileError() {
    return current.lastReadError;
}

uint64_t packageFileLength() {
    EXPECT_TRUE(current.packageOpen) << "the package file is read before it was opened";
    return current.package.size();
}

bool readPackageFile(uint64_t offset, void *buffer, uint32_t count) {
    EXPECT_TRUE(current.packageOpen) << "the package file is read before it was opened";
    current.packageReads.push_back({offset, count});
    if (offset > current.package.size() || count > current.package.size() - offset) {
        current.lastReadError = ERROR_HANDLE_EOF_CODE;
        return false;
    }
    std::memcpy(buffer, current.package.data() + offset, count);
    return true;
}

// The write step: a second process, started from the file at the opened
// package's path with the arguments given; it gets a run state of its own
// and opens its own image; the first run's comes back after.
ElevatedRun runPackageElevated(const char *arguments, uint32_t *status, uint32_t *error) {
    if (!current.writeStepStartFailures.empty()) {
        *error = current.writeStepStartFailures.front();
        current.writeStepStartFailures.pop_front();
        current.journal.push_back("write step not started: " + std::to_string(*error));
        return ElevatedRun::Failed;
    }
    if (current.elevationDeclined) {
        current.journal.push_back("elevation declined");
        return ElevatedRun::Declined;
    }
    if (current.asWriteStepStarts)
        current.asWriteStepStarts();
    current.journal.push_back("write step");
    current.writeStepArguments.push_back(arguments);

    RunState saved = run;
    Audience savedAudience = audience;
    std::string savedName(nameBuffer, sizeof nameBuffer);
    bool savedConfirmed = confirmed;
    fake::Bytes savedPackage = current.package;
    std::string savedPath = current.packagePath;
    FileIdentity savedIdentity = current.packageIdentity;
    run = RunState();
    audience = Audience();
    std::memset(nameBuffer, 0, sizeof nameBuffer);
    confirmed = false;
    current.packageOpen = false;
    current.imagePath = savedPath;
    current.image = current.files[savedPath];
    // As the system starts it: the program's path quoted, then the arguments.
    std::string commandLine = "\"" + savedPath + "\" " + arguments;
    parseOwnPath(commandLine.c_str(), run.route.ownPath);
    run.route.mode = runModeOf(commandLine.c_str(), &run.shownFile, run.route.copyHandles);
    run.route.switches = readSwitches(commandLine.c_str());
    run.route.elevated = true;
    *status = static_cast<uint32_t>(runInstaller());
    if (!current.writeStepStatusOverrides.empty()) {
        *status = current.writeStepStatusOverrides.front();
        current.writeStepStatusOverrides.pop_front();
    }
    current.journal.push_back("write step status " + std::to_string(*status));
    run = saved;
    audience = savedAudience;
    std::memcpy(nameBuffer, savedName.data(), sizeof nameBuffer);
    confirmed = savedConfirmed;
    current.imagePath.clear();
    current.package = savedPackage;
    current.packagePath = savedPath;
    current.packageIdentity = savedIdentity;
    current.packageOpen = true;
    return ElevatedRun::Finished;
}

PayloadCopy writeFileFromPackage(const char *path, uint64_t offset, uint64_t count, const uint32_t *expectedChecksum,
                                 ProgressFunction, uint32_t *error) {
    if (current.copiesStopped.erase(path) != 0) {
        current.journal.push_back("copy stopped " + std::string(path));
        return PayloadCopy::Stopped;
    }
    current.package.resize(current.package.size() - current.packageLosesBeforeCopy);
    current.packageLosesBeforeCopy = 0;
    EXPECT_TRUE(current.packageOpen) << "the payload is copied before the package file was opened";
    if (fake::failureGiven(path, error))
        return PayloadCopy::Failed;
    // A package that ends early is a failed write, as the real copy makes it.
    if (offset > current.package.size() || count > current.package.size() - offset) {
        fake::failed(path, ERROR_HANDLE_EOF_CODE, error);
        return PayloadCopy::Failed;
    }
    auto from = current.package.begin() + static_cast<std::ptrdiff_t>(offset);
    fake::Bytes bytes(from, from + static_cast<std::ptrdiff_t>(count));
    if (expectedChecksum != nullptr && crc32cExtend(0, bytes.data(), bytes.size()) != *expectedChecksum) {
        current.journal.push_back("checksum mismatch " + std::string(path));
        return PayloadCopy::ChecksumMismatch;
    }
    fake::written(path, std::move(bytes));
    return PayloadCopy::Written;
}

// The same contract as the real ones: at most 254 characters and the NUL
// into `out`, or false when the text would not fit.
static bool folderPath(const std::string &folder, const char *name, char (&out)[COMPOSED_SIZE]) {
    return copyTextInto(out, PATH_BUFFER_SIZE, folder.c_str()) && appendTextInto(out, PATH_BUFFER_SIZE, "\\") &&
           appendTextInto(out, PATH_BUFFER_SIZE, name);
}

bool windowsPath(const char *name, char (&out)[COMPOSED_SIZE]) {
    return folderPath(current.windowsDirectory, name, out);
}

bool systemPath(const char *name, char (&out)[COMPOSED_SIZE]) {
    return folderPath(current.systemDirectory, name, out);
}

void shellOpen(const char *target, const char *parameters) {
    std::string step = "open " + std::string(target);
    if (parameters != nullptr)
        step += " | " + std::string(parameters);
    current.journal.push_back(step);
}

int replaceSelfWith(const char *programPath, char *commandLine) {
    if (!fileExists(programPath) || current.unstartable.count(programPath) > 0) {
        current.journal.push_back("start failed " + std::string(programPath));
        return -1;
    }
    current.journal.push_back("start " + std::string(programPath) + " | " + commandLine);
    return 0;
}

// Code pages.

bool isProcessLeadByte(unsigned char) {
    return false; // UTF-8 and ISO 8859-1: no two-byte characters
}

namespace fake {

// The characters of a text in that code page, or false when it is not valid
// there (UTF-8: well-formed, no surrogates; ISO 8859-1: anything).
static bool decode(bool utf8, const std::string &text, std::u32string *characters) {
    for (std::size_t i = 0; i < text.size();) {
        if (!utf8) {
            characters->push_back(static_cast<unsigned char>(text[i++]));
            continue;
        }
        std::uint32_t c = decodeUtf8(text.c_str(), &i);
        if (c == NOT_UTF8)
            return false;
        characters->push_back(c);
    }
    return true;
}

static bool encode(bool utf8, const std::u32string &characters, std::string *text) {
    for (char32_t c : characters) {
        if (!utf8) {
            if (c > 0xFF)
                return false;
            text->push_back(static_cast<char>(c));
        } else if (c < 0x80) {
            text->push_back(static_cast<char>(c));
        } else {
            int count = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
            static const unsigned char LEADS[] = {0, 0xC0, 0xE0, 0xF0};
            text->push_back(static_cast<char>(LEADS[count] | (c >> (6 * count))));
            for (int k = count - 1; k >= 0; --k)
                text->push_back(static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F)));
        }
    }
    return true;
}

static bool isUtf8(CodePage page) {
    return page == CodePage::Utf8 || (page == CodePage::Process && current.utf8Process);
}

} // namespace fake

bool convertText(CodePage from, CodePage to, const char *text, char *out, size_t size) {
    std::u32string characters;
    std::string converted;
    if (!fake::decode(fake::isUtf8(from), text, &characters) ||
        !fake::encode(fake::isUtf8(to), characters, &converted) || converted.size() >= size)
        return false;
    std::memcpy(out, converted.c_str(), converted.size() + 1);
    return true;
}

// Upper case as the file system compares names, for the letters the tests
// use: ASCII and those of ISO 8859-1 (the table of the system's own has
// them so too), then the real folder name of that.
void installedFileFolderName(const char *fileName, char (&out)[REMOVER_FOLDER_NAME_LENGTH + 1]) {
    std::u32string characters;
    std::string folded;
    if (!fake::decode(current.utf8Process, fileName, &characters)) {
        removerFolderName(fileName, out);
        return;
    }
    for (char32_t &c : characters)
        if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c -= 0x20;
    EXPECT_TRUE(fake::encode(true, characters, &folded));
    removerFolderName(folded.c_str(), out);
}

// Removal.

// It fills the caller's buffer, as the real one does: at most 254
// characters and the NUL, or false when the text would not fit.
bool programsPath(bool forEveryone, const char *name, char (&out)[COMPOSED_SIZE]) {
    return folderPath(forEveryone ? current.programFiles : current.userPrograms, name, out);
}

bool createFolders(const char *folder, uint32_t *) {
    current.files[folder]; // a folder is an entry of the fake file system too
    return true;
}

bool deleteFile(const char *path, uint32_t *error) {
    auto failures = current.deleteFailures.find(path);
    if (failures != current.deleteFailures.end() && !failures->second.empty()) {
        *error = failures->second.front();
        failures->second.pop_front();
        current.removalJournal.push_back("delete failed " + std::string(path) + ": " + std::to_string(*error));
        return false;
    }
    if (current.files.erase(path) > 0)
        current.removalJournal.push_back("delete " + std::string(path));
    return true;
}

bool writeRemover(const char *path, const ContainerHeader &header, bool forEveryone, uint32_t *error) {
    PackageKind installed = removerKindFor(header.kind, forEveryone);
    if (fake::failureGiven(path, error))
        return false;
    std::uint32_t payloadOffset = current.package[90] | current.package[91] << 8 | current.package[92] << 16 |
                                  static_cast<std::uint32_t>(current.package[93]) << 24;
    fake::Bytes image(current.package.begin(), current.package.begin() + payloadOffset + NAME_FIELD_SIZE);
    EXPECT_TRUE(makeRemoverImage(image.data(), image.size(), payloadOffset, installed));
    current.files[path] = image;
    current.removalJournal.push_back("remover " + std::string(path) + " for " +
                                     std::string(reinterpret_cast<const char *>(&image[KIND_TAG_OFFSET]), 3));
    return true;
}

void removeFormerRemover(const char *removersFolder, const char *name, const char *fileName) {
    std::string folder = std::string(removersFolder) + "\\" + name;
    for (const std::string &file : {folder + "\\uninstall.exe", folder + "\\" + fileName})
        if (current.files.erase(file) > 0)
            current.removalJournal.push_back("delete " + file);
    // The folder goes where nothing is left in it.
    auto inside = current.files.lower_bound(folder + "\\");
    if (inside == current.files.end() || inside->first.compare(0, folder.size() + 1, folder + "\\") != 0) {
        current.files.erase(folder);
        current.removalJournal.push_back("former folder removed " + folder);
    }
}

bool writeUninstallEntry(const UninstallEntry &entry, uint32_t *error) {
    if (fake::failureGiven(entry.key, error))
        return false;
    auto &values = current.entries[std::string(entry.forEveryone ? "HKLM " : "HKCU ") + entry.key];
    values.clear();
    auto text = [&](const char *name, const char *value) {
        if (value != nullptr)
            values[name] = value;
    };
    text("DisplayName", entry.displayName);
    text("DisplayIcon", entry.displayIcon);
    text("DisplayVersion", entry.displayVersion);
    text("Publisher", entry.publisher);
    text("UninstallString", entry.uninstallString);
    text("QuietUninstallString", entry.quietUninstallString);
    values["EstimatedSize"] = std::to_string(estimatedSizeKiB(entry.installedBytes));
    current.removalJournal.push_back(std::string(entry.forEveryone ? "entry " : "user entry ") + entry.key);
    return true;
}

bool removeUninstallEntry(const char *key, bool forEveryone, uint32_t *error) {
    auto failures = current.deleteFailures.find(key);
    if (failures != current.deleteFailures.end() && !failures->second.empty()) {
        *error = failures->second.front();
        failures->second.pop_front();
        current.removalJournal.push_back("entry not removed " + std::string(key) + ": " + std::to_string(*error));
        return false;
    }
    current.entries.erase(std::string(forEveryone ? "HKLM " : "HKCU ") + key);
    current.removalJournal.push_back(std::string(forEveryone ? "entry removed " : "user entry removed ") + key);
    return true;
}

bool screenSaverSettingNames(const char *path) {
    std::string named = current.screenSaverSetting;
    auto shortPath = current.shortPaths.find(named);
    if (shortPath != current.shortPaths.end() && current.files.count(shortPath->second) > 0)
        named = shortPath->second;
    return !current.screenSaverSetting.empty() && named == path;
}

void forgetScreenSaverSetting() {
    current.removalJournal.push_back("forget setting");
    current.screenSaverSetting.clear();
}

bool startRemoverRemoval(bool waitForParent, uint32_t *error) {
    auto &failures = current.copyStartFailures;
    if (!failures.empty()) {
        *error = failures.front();
        failures.pop_front();
        current.removalJournal.push_back("remover removal not started: " + std::to_string(*error));
        return false;
    }
    current.removalJournal.push_back(waitForParent ? "remover removal started" : "remover removal started here");
    return true;
}

bool uninstallEntryGone(const char *key, bool forEveryone) {
    return current.entries.count(std::string(forEveryone ? "HKLM " : "HKCU ") + key) == 0;
}

// The copy's Win32 ends: the runs it waits for have ended once the copy
// runs here.
bool waitForRemovalRuns(const RouteRun &) {
    return true;
}

void endRemoverCopy(const RouteRun &, const RemovalPaths &paths, bool removeRemover) {
    if (!removeRemover) {
        current.removalJournal.push_back("remover kept " + std::string(paths.removerPath));
        return;
    }
    current.files.erase(paths.removerPath);
    current.files.erase(paths.removerFolder);
    current.removalJournal.push_back("remover removed " + std::string(paths.removerPath));
}

Claim claimInstalledFile(const char *fileName, bool unattended, bool writeStep, bool) {
    current.claims.push_back(std::string(writeStep ? "write step: " : "") + fileName);
    if (writeStep || current.heldByOtherRuns.count(fileName) == 0)
        return Claim::Claimed;
    current.journal.push_back("another run for " + std::string(fileName) +
                              (unattended ? "" : ", brought to the front"));
    return Claim::HeldShown;
}
