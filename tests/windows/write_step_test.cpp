// Who does what: the run that the user started shows the dialog and starts
// every program (the control panel request, the saver, the player's host,
// the browser); the files are written by the write step, a second run of
// the same package that the first one starts after "Install". Wine gives
// every process a full administrator token, so what is shown here is that
// structure: which process wrote, which process started what, and what the
// write step does when it is run alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/tools/ui_driver.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 15000;
constexpr size_t RECORD_SIZE = 772;
const char WRITE_STEP[] = "/write-step";

class WriteStep : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("write-step");
        windows = e2e::windowsDirectory();
        launcher = windows + "\\rundll32.exe";
        e2e::writeBytes(launcher, e2e::recorderBytes());
        payload = e2e::recorderBytes();
        const std::string marker = "-- the write step's payload --";
        payload.insert(payload.end(), marker.begin(), marker.end());
        saver = windows + "\\Write Step Saver.scr";
        e2e::removeFile(saver);
        recordFile = windows + "\\KORVEL.ini";
        e2e::removeFile(recordFile);
    }
    void TearDown() override {
        e2e::removeFile(saver);
        e2e::removeFile(launcher);
        e2e::removeFile(recordFile);
    }
    std::string package(const char *tag, const std::string &name, const Bytes &bytes) {
        return e2e::writePackage(folder, "Setup.exe", tag, name, bytes);
    }
    // Holds the file as a program using it does: others may read it, but
    // not replace it.
    static HANDLE hold(const std::string &path) {
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(held, INVALID_HANDLE_VALUE) << path;
        return held;
    }
    std::vector<e2e::Started> startedPrograms(size_t expected) {
        e2e::waitForRecorded(log, expected, 10000);
        Sleep(300); // a late, unexpected start would show up now
        return e2e::recorded(log);
    }

    std::string folder, windows, launcher, saver, recordFile, log;
    Bytes payload;
};

// The screen saver: its file is written by the write step (whose Retry box
// appears while the target is held), and the control panel request and the
// saver are started by the run that showed "INSTALL".
TEST_F(WriteStep, TheSaverIsWrittenByTheWriteStepAndStartedByTheUsersRun) {
    e2e::writeBytes(saver, Bytes(100, 'o'));
    HANDLE held = hold(saver);
    std::string path = package("SCR", "Write Step Saver", payload);
    log = e2e::startRecording(folder, saver);
    uidriver::Process process = uidriver::startAsExplorer(path);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    uidriver::pressButton(dialog, IDOK);

    DWORD writer = e2e::waitForWriteStep(process.id, TIMEOUT);
    ASSERT_NE(writer, 0u) << "no second run of the package";
    EXPECT_EQ(e2e::parentOf(writer), process.id);
    HWND box = e2e::waitForWindowOf(writer, TIMEOUT);
    ASSERT_NE(box, nullptr) << "the write step showed no Retry box";
    EXPECT_NE(uidriver::messageBoxText(box).find(saver), std::string::npos);
    EXPECT_TRUE(uidriver::windowsOf(process).empty()) << "the user's run shows nothing while the write step asks";
    CloseHandle(held);
    uidriver::pressButton(box, IDRETRY);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);

    EXPECT_EQ(e2e::readBytes(saver), payload);
    std::vector<e2e::Started> started = startedPrograms(2);
    ASSERT_EQ(started.size(), 2u);
    for (const e2e::Started &program : started) {
        SCOPED_TRACE(program.program);
        EXPECT_EQ(program.parent, process.id) << "started by the user's run, not by the write step " << writer;
        EXPECT_EQ(program.watched, std::to_string(payload.size())) << "the file was complete when it started";
    }
}

// The module: the module and the record are written by the write step,
// which reads the record again: what the player wrote into it while
// "INSTALL" was open stays. The host is started by the user's run.
TEST_F(WriteStep, TheModuleAndTheRecordAreTheWriteStepsAndTheRecordKeepsTheChangesMadeMeanwhile) {
    std::string playerFolder = folder + "\\Player\\";
    CreateDirectoryA(playerFolder.c_str(), nullptr);
    std::string host = playerFolder + "y7 screen savers.scr";
    e2e::writeBytes(host, e2e::recorderBytes());
    Bytes record(RECORD_SIZE);
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<unsigned char>(0x41 + i % 26);
    std::memcpy(record.data() + 255, playerFolder.c_str(), playerFolder.size() + 1);
    e2e::writeBytes(recordFile, record);

    std::string path = package("MOD", "Night Sky", payload);
    log = e2e::startRecording(folder);
    uidriver::Process process = uidriver::startAsExplorer(path);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    // The player changes a setting of its own while the dialog is open, and
    // then keeps the record open (for reading) for a moment: the save must
    // wait for it.
    Bytes changed = record;
    std::memcpy(changed.data() + 100, "CHANGED BY THE PLAYER", 21);
    e2e::writeBytes(recordFile, changed);
    HANDLE held = hold(recordFile);
    uidriver::pressButton(dialog, IDOK);

    DWORD writer = e2e::waitForWriteStep(process.id, TIMEOUT);
    ASSERT_NE(writer, 0u);
    HWND box = e2e::waitForWindowOf(writer, TIMEOUT);
    ASSERT_NE(box, nullptr) << "the write step showed no Retry box for the record";
    EXPECT_NE(uidriver::messageBoxText(box).find("KORVEL.ini"), std::string::npos);
    EXPECT_EQ(e2e::readBytes(playerFolder + "Night Sky.ss"), payload) << "the module first, then the record";
    CloseHandle(held);
    uidriver::pressButton(box, IDRETRY);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);

    Bytes expected = changed;
    std::string module = playerFolder + "Night Sky.ss";
    std::memcpy(expected.data() + 510, module.c_str(), module.size() + 1);
    EXPECT_EQ(e2e::readBytes(recordFile), expected) << "the player's change is kept, the module path patched in";
    std::vector<e2e::Started> started = startedPrograms(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, host);
    EXPECT_EQ(started[0].parent, process.id) << "the host is started by the user's run";
}

// A package opened by another path than its final one (here a drive
// letter of its own, as SUBST makes one, and short names): the write step
// is started by the path that the file system gives the open file, as
// every session can resolve it, and installs. (Wine resolves drive S: in
// every process, so the final path keeps it; Windows would give the drive
// the folder lies on.)
TEST_F(WriteStep, APackageOpenedByAnotherPathIsRelaunchedByItsFinalPath) {
    package("SCR", "Write Step Saver", payload);
    const std::string longPath = "S:" + folder.substr(folder.rfind('\\')) + "\\Setup.exe";
    char shortPath[MAX_PATH] = "";
    ASSERT_NE(GetShortPathNameA(longPath.c_str(), shortPath, MAX_PATH), 0u) << longPath;
    ASSERT_NE(std::string(shortPath), longPath) << "no short name to start by";
    log = e2e::startRecording(folder, saver);
    uidriver::Process process = uidriver::startAsExplorer(shortPath);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    uidriver::pressButton(dialog, IDOK);
    DWORD writer = e2e::waitForWriteStep(process.id, TIMEOUT);
    ASSERT_NE(writer, 0u);
    std::string commandLine = e2e::commandLineOf(writer);
    EXPECT_EQ(commandLine.substr(0, longPath.size() + 2), "\"" + longPath + "\"")
        << commandLine << ": the write step of a package started as " << shortPath;
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_EQ(e2e::readBytes(saver), payload);
    EXPECT_EQ(startedPrograms(2).size(), 2u);
}

// Without the player, nothing is written and the browser is the user's
// run's own child.
TEST_F(WriteStep, TheBrowserIsStartedByTheUsersRun) {
    std::string browser = folder + "\\browser.exe";
    e2e::writeBytes(browser, e2e::recorderBytes());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "http\\shell\\open\\ddeexec");
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    std::string command = "\"" + browser + "\" \"%1\"";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);

    std::string path = package("MOD", "Night Sky", payload);
    log = e2e::startRecording(folder);
    uidriver::Process process = uidriver::startAsExplorer(path);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(uidriver::itemText(dialog, IDOK), "&Download y7Player");
    uidriver::pressButton(dialog, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    std::vector<e2e::Started> started = startedPrograms(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, browser);
    EXPECT_EQ(started[0].parent, process.id);
}

// The write step run alone, as anyone could start it: it installs only its
// own image's file, and only when that is the file the arguments name; it
// checks that file like the first run, writes only what it derives itself,
// shows no dialog and starts nothing. A damaged package, or a file other
// than the one named, gets the damaged-package box; a command line that
// only starts like its own (the bare argument, as typed by hand) is
// refused.
TEST_F(WriteStep, RunAloneItInstallsOnlyItsOwnImageAndOnlyTheFileNamed) {
    Bytes good = e2e::readBytes(package("SCR", "Write Step Saver", payload));
    Bytes cut = good;
    cut.resize(cut.size() - 10);
    Bytes flipped = good;
    flipped[flipped.size() - 20] ^= 1;
    // Another valid package for the same file, which a caller would rather
    // have installed: it names it as the program and passes its identity.
    Bytes planted =
        e2e::readBytes(e2e::writePackage(folder, "Planted.exe", "SCR", "Write Step Saver", Bytes(5000, 'P')));
    std::string own = folder + "\\Alone.exe";
    std::string plantedPath = folder + "\\Planted.exe";
    enum Arguments { OwnIdentity, PlantedIdentity, Bare, OwnIdentityAndMore };
    struct Case {
        const char *what;
        Bytes bytes;
        std::string program; // the own path the command line gives
        Arguments arguments;
        DWORD status;
        bool damagedBox;
        bool written;
    } cases[] = {
        {"a whole package: written", good, own, OwnIdentity, 0x53560001, false, true},
        {"a command line that names the planted package: its own image is written", good, plantedPath, OwnIdentity,
         0x53560001, false, true},
        {"the planted package's identity: refused as damaged", good, own, PlantedIdentity, 0x53560003, true, false},
        {"the argument typed by hand, without the identity", good, own, Bare, 1, false, false},
        {"more than the arguments", good, own, OwnIdentityAndMore, 1, false, false},
        {"cut short", cut, own, OwnIdentity, 0x53560003, true, false},
        {"a payload that fails its checksum", flipped, own, OwnIdentity, 0x53560003, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        e2e::removeFile(saver);
        e2e::writeBytes(own, c.bytes);
        e2e::writeBytes(plantedPath, planted);
        std::string arguments = c.arguments == PlantedIdentity ? e2e::writeStepArguments(plantedPath)
                                : c.arguments == Bare          ? std::string(WRITE_STEP)
                                                               : e2e::writeStepArguments(own);
        if (c.arguments == OwnIdentityAndMore)
            arguments += " \"" + plantedPath + "\"";
        log = e2e::startRecording(folder);
        e2e::Snapshot windowsBefore = e2e::snapshot(windows);
        uidriver::Process process = uidriver::startProgram(own, "\"" + c.program + "\" " + arguments, folder);
        ASSERT_NE(process.handle, nullptr);
        if (c.damagedBox) {
            HWND box = uidriver::waitForDialog(process, TIMEOUT);
            ASSERT_NE(box, nullptr) << "no damaged-package box";
            EXPECT_NE(uidriver::messageBoxText(box).find("damaged"), std::string::npos);
            uidriver::pressButton(box, IDOK);
        }
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), c.status);
        EXPECT_EQ(e2e::exists(saver), c.written);
        if (c.written)
            EXPECT_EQ(e2e::readBytes(saver), payload) << "the own image's payload, not the planted one";
        else
            EXPECT_EQ(e2e::snapshot(windows), windowsBefore) << "nothing written, no temporary file left";
        EXPECT_TRUE(startedPrograms(0).empty()) << "the write step starts nothing";
    }
}

} // namespace
