// Installing a player module, end to end, as a user sees it. The test makes
// the player's settings record itself; the recorder stands in for the
// player's host program and, registered as the http handler, for the web
// browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "tests/windows/e2e_support.h"
#include "tests/tools/ui_driver.h"

namespace {

using e2e::Bytes;

// Milliseconds for a single wait on a dialog or on the end of a process.
constexpr DWORD TIMEOUT = 15000;
// The control that shows the package's name. The INSTALL dialog has it and the "ERR" dialog does
// not, so the tests tell the two apart by it.
constexpr int ITEM_NAME = 1018;
// The length a record must have exactly. These tests use two of its fields: the player's folder,
// 255 bytes from offset 255, and the module's path from offset 510.
constexpr size_t RECORD_SIZE = 772;

// The recorder answers http addresses, with the address as its argument.
void registerBrowser(const std::string &program) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "http\\shell\\open\\ddeexec");
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    std::string command = "\"" + program + "\" \"%1\"";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
}

class ModuleRoute : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("module");
        // Ends in a backslash, so the tests can append file names directly.
        playerFolder = folder + "\\Player Folder\\";
        CreateDirectoryA(playerFolder.c_str(), nullptr);
        host = playerFolder + "y7 screen savers.scr";
        e2e::writeBytes(host, e2e::recorderBytes());
        browser = folder + "\\browser.exe";
        e2e::writeBytes(browser, e2e::recorderBytes());
        registerBrowser(browser);
        recordFile = e2e::windowsDirectory() + "\\KORVEL.ini";
        // Without the record no player is found. This is the starting state, and a test that needs
        // a player writes the record itself.
        e2e::removeFile(recordFile);
        // Neighbouring bytes differ, and the pattern repeats only after 256 bytes: byte 19 is 247,
        // byte 20 is 260 - 256 = 4. Shifted or missing bytes therefore show up in a comparison.
        payload = Bytes(3000);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<unsigned char>(i * 13);
    }
    void TearDown() override { e2e::removeFile(recordFile); }

    // A record of the player's, every byte non-zero but the folder's NUL.
    Bytes makeRecord(const std::string &directory) {
        Bytes record(RECORD_SIZE);
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<unsigned char>(0x41 + i % 26);
        std::memcpy(record.data() + 255, directory.c_str(), directory.size() + 1);
        return record;
    }
    uidriver::Process startPackage(const std::string &name, const Bytes &bytes) {
        std::string package = e2e::writePackage(folder, "Module Setup.exe", "MOD", name, bytes);
        log = e2e::startRecording(folder);
        return uidriver::startAsExplorer(package);
    }
    std::vector<e2e::Started> startedPrograms(size_t expected) {
        e2e::waitForRecorded(log, expected, 10000);
        Sleep(300); // a late, unexpected start would show up now
        return e2e::recorded(log);
    }
    // Looks at the first dialog with `inspect` while it is open, presses a
    // button (or Escape), and gives the exit status.
    DWORD press(const uidriver::Process &process, int button, const std::function<void(HWND)> &inspect = nullptr) {
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        EXPECT_NE(dialog, nullptr) << "no dialog";
        if (dialog == nullptr)
            return 1000;
        if (inspect)
            inspect(dialog);
        if (button == IDCANCEL + 100)
            uidriver::pressKey(dialog, VK_ESCAPE);
        else
            uidriver::pressButton(dialog, button);
        return uidriver::waitForExit(process, TIMEOUT);
    }
    // The record as it must be after installing `module`: only the path and
    // its NUL from offset 510 differ.
    Bytes recordWithModule(Bytes record, const std::string &module) {
        std::memcpy(record.data() + 510, module.c_str(), module.size() + 1);
        return record;
    }

    std::string folder, playerFolder, host, browser, recordFile, log;
    Bytes payload;
};

constexpr int ESCAPE = IDCANCEL + 100;

// "ERR", named by its window's text for the taskbar and Alt+Tab as
// "INSTALL" is; it comes before the package's name is read.
void expectErr(HWND dialog) {
    char title[256] = "";
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Screen Saver Installation");
    EXPECT_EQ(uidriver::itemText(dialog, IDOK), "&Download y7Player") << "\"ERR\", not \"INSTALL\"";
    EXPECT_EQ(uidriver::itemText(dialog, IDCANCEL), "&Later");
    EXPECT_FALSE(uidriver::hasItem(dialog, ITEM_NAME));
}

TEST_F(ModuleRoute, WithoutThePlayerErrIsShownAndNothingIsWritten) {
    // Both ways of dismissing the dialog must end the same, with status 1.
    for (int button : {IDCANCEL, ESCAPE}) {
        SCOPED_TRACE(button == ESCAPE ? "Escape" : "&Later");
        e2e::Snapshot playerBefore = e2e::snapshot(playerFolder);
        e2e::Snapshot windowsBefore = e2e::snapshot(e2e::windowsDirectory());
        uidriver::Process process = startPackage("Night Sky", payload);
        EXPECT_EQ(press(process, button, expectErr), 1u);
        EXPECT_TRUE(startedPrograms(0).empty()) << "nothing opened";
        EXPECT_EQ(e2e::snapshot(playerFolder), playerBefore);
        EXPECT_EQ(e2e::snapshot(e2e::windowsDirectory()), windowsBefore);
    }
}

TEST_F(ModuleRoute, DownloadOpensTheDownloadPage) {
    // Status 1 here as well: the page is opened, but nothing was installed.
    EXPECT_EQ(press(startPackage("Night Sky", payload), IDOK, expectErr), 1u);
    auto started = startedPrograms(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, browser);
    // The browser gets the configured address as its argument.
    const std::string &line = started[0].commandLine;
    // The leading space and the quotes come from the registered command, "program" "%1", so a
    // match shows that the address arrived as an argument of its own.
    EXPECT_NE(line.find(" \"" DOWNLOAD_PAGE_URL "\""), std::string::npos) << line;
    // The recorder is registered for http alone; an address of another kind would not reach it.
    EXPECT_EQ(std::string(DOWNLOAD_PAGE_URL).rfind("http://", 0), 0u);
    EXPECT_FALSE(e2e::exists(playerFolder + "Night Sky.ss"));
}

TEST_F(ModuleRoute, ARecordOfAnotherLengthMeansNoPlayerAndIsLeftAlone) {
    // One byte short, one byte long, and an empty file.
    for (size_t length : {771u, 773u, 0u}) {
        SCOPED_TRACE(length);
        Bytes record = makeRecord(playerFolder);
        // For 773 a single Z is added, for 771 the last byte is dropped, and for 0 nothing
        // remains.
        record.resize(length, 'Z');
        e2e::writeBytes(recordFile, record);
        EXPECT_EQ(press(startPackage("Night Sky", payload), IDCANCEL, expectErr), 1u);
        EXPECT_EQ(e2e::readBytes(recordFile), record);
        EXPECT_FALSE(e2e::exists(playerFolder + "Night Sky.ss"));
    }
}

TEST_F(ModuleRoute, AFolderFieldWithoutNulMeansNoPlayer) {
    Bytes record = makeRecord(playerFolder);
    // Fills the whole field, offsets 255 to 509, and so overwrites the NUL. Read as a string, the
    // folder would run on into the module path at 510.
    std::memset(record.data() + 255, 'D', 255);
    e2e::writeBytes(recordFile, record);
    EXPECT_EQ(press(startPackage("Night Sky", payload), IDCANCEL, expectErr), 1u);
    EXPECT_EQ(e2e::readBytes(recordFile), record);
}

// A folder that does not say where the player is would resolve against the
// current directory, the package's own folder: a host planted there must
// never start.
TEST_F(ModuleRoute, AnEmptyOrRelativeFolderMeansNoPlayer) {
    // In the package's own folder, where the empty folder and ".\" would lead if they were
    // resolved against it.
    std::string planted = folder + "\\y7 screen savers.scr";
    e2e::writeBytes(planted, e2e::recorderBytes());
    for (const std::string &directory : {std::string(""), std::string("Player Folder\\"), std::string(".\\")}) {
        SCOPED_TRACE("folder \"" + directory + "\"");
        Bytes record = makeRecord(directory);
        e2e::writeBytes(recordFile, record);
        EXPECT_EQ(press(startPackage("Night Sky", payload), IDCANCEL, expectErr), 1u);
        EXPECT_TRUE(startedPrograms(0).empty()) << "something was started";
        EXPECT_EQ(e2e::readBytes(recordFile), record);
        // Two places are checked: "Player Folder\" would lead to the real player's folder, the
        // other two values to the package's folder.
        EXPECT_FALSE(e2e::exists(playerFolder + "Night Sky.ss"));
        EXPECT_FALSE(e2e::exists(folder + "\\Night Sky.ss"));
    }
}

TEST_F(ModuleRoute, AFolderWithoutItsFinalBackslashHoldsModuleAndHost) {
    // Cuts off the final backslash; `playerFolder` keeps it for the expected paths.
    std::string directory = playerFolder.substr(0, playerFolder.size() - 1);
    Bytes record = makeRecord(directory);
    e2e::writeBytes(recordFile, record);
    std::string module = playerFolder + "Night Sky.ss";
    EXPECT_EQ(press(startPackage("Night Sky", payload), IDOK), 0u);
    EXPECT_EQ(e2e::readBytes(module), payload);
    // Simply joining folder and name would give "Player FolderNight Sky.ss", one level too high.
    EXPECT_FALSE(e2e::exists(directory + "Night Sky.ss")) << "written beside the folder";
    // The module's path is recorded with the backslash, although the folder field goes on without
    // it.
    EXPECT_EQ(e2e::readBytes(recordFile), recordWithModule(record, module)) << "the folder field stays";
    auto started = startedPrograms(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, host);
    e2e::removeFile(module);
}

TEST_F(ModuleRoute, InstallWritesRecordsAndStartsTheHost) {
    struct {
        const char *what;
        std::string name;
    } cases[] = {
        {"plain name", "Night Sky"},
        {"empty name", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes record = makeRecord(playerFolder);
        e2e::writeBytes(recordFile, record);
        std::string module = playerFolder + c.name + ".ss";
        std::string shown = "[not shown]";
        EXPECT_EQ(press(startPackage(c.name, payload), IDOK,
                        [&](HWND dialog) { shown = uidriver::itemText(dialog, ITEM_NAME); }),
                  0u);
        EXPECT_EQ(shown, c.name);
        EXPECT_EQ(e2e::readBytes(module), payload);
        Bytes saved = e2e::readBytes(recordFile);
        EXPECT_EQ(saved.size(), RECORD_SIZE);
        EXPECT_EQ(saved, recordWithModule(record, module)) << "only the module path changed";
        auto started = startedPrograms(1);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].program, host);
        // An empty command line; Wine hands the program its own quoted path
        // instead. Never the module's path.
        EXPECT_TRUE(started[0].commandLine.empty() || started[0].commandLine == "\"" + host + "\"")
            << started[0].commandLine;
        // In its own folder, not in the package's (a download folder).
        EXPECT_EQ(started[0].directory + "\\", playerFolder);
        e2e::removeFile(module);
    }
}

TEST_F(ModuleRoute, AnExistingModuleIsReplacedExactly) {
    e2e::writeBytes(recordFile, makeRecord(playerFolder));
    std::string module = playerFolder + "Night Sky.ss";
    // Twice as long as the new module, so that old bytes left behind its end would show.
    e2e::writeBytes(module, Bytes(payload.size() * 2, 'o'));
    EXPECT_EQ(press(startPackage("Night Sky", payload), IDOK), 0u);
    EXPECT_EQ(e2e::readBytes(module), payload);
    EXPECT_EQ(startedPrograms(1).size(), 1u);
}

// Starting the host is the last step. Its failure turns the exit status to 1 but does not take
// back the module or the record.
TEST_F(ModuleRoute, AMissingHostEndsWithOneAfterWritingAndRecording) {
    Bytes record = makeRecord(playerFolder);
    e2e::writeBytes(recordFile, record);
    e2e::removeFile(host);
    // removeFile reports no failure, and with the host still there the test would prove nothing.
    ASSERT_FALSE(e2e::exists(host));
    std::string module = playerFolder + "Night Sky.ss";
    EXPECT_EQ(press(startPackage("Night Sky", payload), IDOK), 1u);
    EXPECT_EQ(e2e::readBytes(module), payload);
    EXPECT_EQ(e2e::readBytes(recordFile), recordWithModule(record, module));
    EXPECT_TRUE(startedPrograms(0).empty());
}

TEST_F(ModuleRoute, ExitInstallsNothing) {
    Bytes record = makeRecord(playerFolder);
    e2e::writeBytes(recordFile, record);
    e2e::Snapshot playerBefore = e2e::snapshot(playerFolder);
    // The same button id reads "&Exit" in the INSTALL dialog and "&Later" in the "ERR" dialog.
    EXPECT_EQ(press(startPackage("Night Sky", payload), IDCANCEL,
                    [](HWND dialog) { EXPECT_EQ(uidriver::itemText(dialog, IDCANCEL), "&Exit"); }),
              1u);
    EXPECT_EQ(e2e::snapshot(playerFolder), playerBefore);
    EXPECT_EQ(e2e::readBytes(recordFile), record);
    EXPECT_TRUE(startedPrograms(0).empty());
}

TEST_F(ModuleRoute, UnsafeOrTooLongNamesAreADamagedPackage) {
    Bytes record = makeRecord(playerFolder);
    e2e::writeBytes(recordFile, record);
    for (const std::string &name :
         {std::string("..\\Up"), std::string("a/b"), std::string("AUX"), std::string(250, 'L')}) {
        SCOPED_TRACE(name);
        e2e::Snapshot playerBefore = e2e::snapshot(playerFolder);
        uidriver::Process process = startPackage(name, payload);
        HWND box = uidriver::waitForDialog(process, TIMEOUT);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(uidriver::messageBoxText(box),
                  "This installation package is damaged and cannot be installed. Please download it again.");
        uidriver::pressButton(box, IDOK);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
        EXPECT_EQ(e2e::snapshot(playerFolder), playerBefore);
        EXPECT_EQ(e2e::readBytes(recordFile), record);
        EXPECT_TRUE(startedPrograms(0).empty());
    }
    EXPECT_FALSE(e2e::exists(folder + "\\Up.ss"));
}

// The player moved its folder while "INSTALL" was open: the module is
// written where the record says then, the run finds it there and starts
// the host from there, and ends as a success, with no box.
TEST_F(ModuleRoute, AFolderMovedWhileInstallIsOpenIsWhereTheModuleGoes) {
    const std::string moved = folder + "\\Moved Player\\";
    CreateDirectoryA(moved.c_str(), nullptr);
    e2e::writeBytes(moved + "y7 screen savers.scr", e2e::recorderBytes());
    Bytes record = makeRecord(playerFolder);
    e2e::writeBytes(recordFile, record);
    Bytes movedRecord = makeRecord(moved);
    uidriver::Process process = startPackage("Night Sky", payload);
    DWORD status = press(process, IDOK, [&](HWND) { e2e::writeBytes(recordFile, movedRecord); });
    EXPECT_EQ(status, 0u) << "the move was reported as a failed write";
    EXPECT_EQ(e2e::readBytes(moved + "Night Sky.ss"), payload);
    EXPECT_FALSE(e2e::exists(playerFolder + "Night Sky.ss"));
    EXPECT_EQ(e2e::readBytes(recordFile), recordWithModule(movedRecord, moved + "Night Sky.ss"));
    std::vector<e2e::Started> started = startedPrograms(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, moved + "y7 screen savers.scr");
}

// A record that another program holds with no sharing at all, so that it
// cannot even be read, is no missing player: the user's run (before the
// dialog) and the write step (before it writes) each say that it could not
// be read, naming it. Cancel ends the run with nothing written or started,
// and no "ERR"; Retry, once it is free, installs.
TEST_F(ModuleRoute, ARecordHeldUnreadableAsksAndIsNeverNoPlayer) {
    Bytes record = makeRecord(playerFolder);
    std::string module = playerFolder + "Night Sky.ss";
    auto holdRecord = [&] {
        HANDLE held =
            CreateFileA(recordFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(held, INVALID_HANDLE_VALUE);
        return held;
    };
    auto expectReadBox = [&](HWND box) {
        ASSERT_NE(box, nullptr) << "no box";
        std::string text = uidriver::messageBoxText(box);
        EXPECT_NE(text.find(recordFile + "\ncould not be read"), std::string::npos) << text;
        EXPECT_TRUE(uidriver::hasItem(box, IDRETRY));
    };
    for (bool atTheWriteStep : {false, true}) {
        for (bool retry : {false, true}) {
            SCOPED_TRACE(std::string(atTheWriteStep ? "held at the write step" : "held at the user's run") +
                         (retry ? ", Retry" : ", Cancel"));
            e2e::removeFile(module);
            e2e::writeBytes(recordFile, record);
            HANDLE held = atTheWriteStep ? INVALID_HANDLE_VALUE : holdRecord();
            uidriver::Process process = startPackage("Night Sky", payload);
            HWND box = nullptr;
            if (atTheWriteStep) {
                HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
                ASSERT_NE(dialog, nullptr);
                EXPECT_TRUE(uidriver::hasItem(dialog, ITEM_NAME)) << "\"INSTALL\", not \"ERR\"";
                held = holdRecord();
                uidriver::pressButton(dialog, IDOK);
                box = e2e::waitForWriteStepWindow(process.id, TIMEOUT);
            } else {
                box = uidriver::waitForDialog(process, TIMEOUT);
            }
            expectReadBox(box);
            if (!atTheWriteStep && !retry)
                e2e::pictureForTheGuide("record-held");
            CloseHandle(held);
            uidriver::pressButton(box, retry ? IDRETRY : IDCANCEL);
            if (retry && !atTheWriteStep) {
                HWND dialog = uidriver::waitForNextDialog(process, box, TIMEOUT);
                ASSERT_NE(dialog, nullptr);
                EXPECT_TRUE(uidriver::hasItem(dialog, ITEM_NAME)) << "\"INSTALL\", not \"ERR\"";
                uidriver::pressButton(dialog, IDOK);
            }
            EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), retry ? 0u : 1u);
            std::vector<e2e::Started> started = startedPrograms(retry ? 1 : 0);
            ASSERT_EQ(started.size(), retry ? 1u : 0u) << "the host only, and only after Retry";
            if (retry)
                EXPECT_EQ(started[0].program, host);
            EXPECT_EQ(e2e::readBytes(recordFile), retry ? recordWithModule(record, module) : record);
            EXPECT_EQ(e2e::exists(module), retry);
        }
    }
}

TEST_F(ModuleRoute, ARecordHeldOpenWhenSavedAsksAndCancelStartsNothing) {
    Bytes record = makeRecord(playerFolder);
    e2e::writeBytes(recordFile, record);
    uidriver::Process process = startPackage("Night Sky", payload);
    // The record is held only once the dialog is up, so the user's run has read it freely and the
    // trouble arises at the saving.
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    // The player holds its record open from now on: it can be read (the
    // write step reads it again), but not replaced.
    HANDLE held = CreateFileA(recordFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    uidriver::pressButton(dialog, IDOK);
    HWND box = e2e::waitForWriteStepWindow(process.id, TIMEOUT);
    ASSERT_NE(box, nullptr) << "no error box";
    std::string text = uidriver::messageBoxText(box);
    EXPECT_NE(text.find("KORVEL.ini"), std::string::npos) << text;
    uidriver::pressButton(box, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    // Closed only after the run has ended, so the record stays held through the whole install.
    CloseHandle(held);
    EXPECT_TRUE(startedPrograms(0).empty()) << "the host must not be started";
    EXPECT_EQ(e2e::readBytes(recordFile), record);
}

TEST_F(ModuleRoute, AModuleThatCannotBeWrittenLeavesTheRecordUntouched) {
    Bytes record = makeRecord(playerFolder);
    e2e::writeBytes(recordFile, record);
    std::string module = playerFolder + "Night Sky.ss";
    Bytes old(500, 'o');
    e2e::writeBytes(module, old);
    HANDLE held = CreateFileA(module.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    uidriver::Process process = startPackage("Night Sky", payload);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    uidriver::pressButton(dialog, IDOK);
    HWND box = e2e::waitForWriteStepWindow(process.id, TIMEOUT);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_NE(uidriver::messageBoxText(box).find(module), std::string::npos);
    uidriver::pressButton(box, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    CloseHandle(held);
    EXPECT_EQ(e2e::readBytes(module), old) << "the old module is kept";
    EXPECT_EQ(e2e::readBytes(recordFile), record);
    EXPECT_TRUE(startedPrograms(0).empty());
}

// A player's folder that has gone (the record still names it): the box says
// so in the system's words and advises checking the folder and its drive,
// not closing programs; Cancel leaves everything as it was.
TEST_F(ModuleRoute, AMissingPlayerFolderGetsTheFolderAdvice) {
    // This folder is never created; the record alone names it.
    std::string gone = folder + "\\Removed Player\\";
    Bytes record = makeRecord(gone);
    e2e::writeBytes(recordFile, record);
    uidriver::Process process = startPackage("Night Sky", payload);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    uidriver::pressButton(dialog, IDOK);
    HWND box = e2e::waitForWriteStepWindow(process.id, TIMEOUT);
    ASSERT_NE(box, nullptr) << "no error box";
    // Read before Cancel closes the box. The checks on the text come after the run has ended, so a
    // failing one leaves no box open.
    std::string text = uidriver::messageBoxText(box);
    uidriver::pressButton(box, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    EXPECT_NE(text.find(gone + "Night Sky.ss"), std::string::npos) << text;
    EXPECT_NE(text.find("Make sure its folder exists and its drive is connected. Press Retry"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Close any program"), std::string::npos) << text;
    // The installer must not create the missing folder to make room for the module.
    EXPECT_FALSE(e2e::exists(gone));
    EXPECT_EQ(e2e::readBytes(recordFile), record);
    EXPECT_TRUE(startedPrograms(0).empty());
}

} // namespace
