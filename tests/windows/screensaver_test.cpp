// Installing a stand-alone screen saver, end to end, as a user sees it. The
// recorder stands in for rundll32.exe in the Windows folder and for the new
// screen saver itself (the payload is the recorder with bytes appended).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tests/windows/e2e_support.h"
#include "tests/tools/ui_driver.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 15000;
constexpr int ITEM_NAME = 1018;

class ScreenSaverRoute : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("screensaver");
        windows = e2e::windowsDirectory();
        launcher = windows + "\\rundll32.exe";
        e2e::writeBytes(launcher, e2e::recorderBytes());
        payload = e2e::recorderBytes();
        std::string marker = "-- appended payload bytes --";
        payload.insert(payload.end(), marker.begin(), marker.end());
    }
    void TearDown() override {
        for (const std::string &path : installed)
            e2e::removeFile(path);
        e2e::removeFile(launcher);
    }
    // The path the saver of that name installs to; removed after the test.
    std::string target(const std::string &name) {
        std::string path = windows + "\\" + name + ".scr";
        e2e::removeFile(path);
        installed.push_back(path);
        return path;
    }
    uidriver::Process startPackage(const std::string &name, const Bytes &bytes, const std::string &watch) {
        std::string package = e2e::writePackage(folder, "Saver Setup.exe", "SCR", name, bytes);
        log = e2e::startRecording(folder, watch);
        return uidriver::startAsExplorer(package);
    }
    std::vector<e2e::Started> startedPrograms(size_t expected) {
        auto started = e2e::waitForRecorded(log, expected, 10000);
        Sleep(300); // a late, unexpected start would show up now
        return e2e::recorded(log);
    }
    // A folder as a current folder names it: in any letter case, with or
    // without its final backslash.
    static std::string sameFolder(std::string folder) {
        if (!folder.empty() && folder.back() == '\\')
            folder.pop_back();
        std::transform(folder.begin(), folder.end(), folder.begin(), [](unsigned char c) { return std::tolower(c); });
        return folder;
    }
    static const e2e::Started *find(const std::vector<e2e::Started> &started, const std::string &program) {
        auto found =
            std::find_if(started.begin(), started.end(), [&](const e2e::Started &s) { return s.program == program; });
        return found == started.end() ? nullptr : &*found;
    }

    std::string folder, windows, launcher, log;
    Bytes payload;
    std::vector<std::string> installed;
};

TEST_F(ScreenSaverRoute, InstallWritesHandsOverAndStartsTheSaver) {
    std::string path = target("Ocean Waves");
    uidriver::Process process = startPackage("Ocean Waves", payload, path);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(uidriver::itemText(dialog, ITEM_NAME), "Ocean Waves") << "not the placeholder";
    EXPECT_EQ(uidriver::itemText(dialog, 1), "&Install");
    uidriver::pressButton(dialog, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);

    EXPECT_EQ(e2e::readBytes(path), payload);
    auto started = startedPrograms(2);
    ASSERT_EQ(started.size(), 2u);
    const e2e::Started *panel = find(started, launcher);
    ASSERT_NE(panel, nullptr) << "no control panel request";
    const std::string request = " desk.cpl,InstallScreenSaver " + path;
    EXPECT_EQ(
        panel->commandLine.substr(panel->commandLine.size() - std::min(panel->commandLine.size(), request.size())),
        request)
        << panel->commandLine;
    EXPECT_EQ(panel->watched, std::to_string(payload.size())) << "the file was complete when handed over";
    const e2e::Started *saver = find(started, path);
    ASSERT_NE(saver, nullptr) << "the saver was not started";
    EXPECT_EQ(saver->commandLine, path + " xxx xxx");
    // Neither runs in the package's folder, where a DLL loaded by name
    // might have been put: the saver in its own, the request in the
    // system folder.
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(sameFolder(saver->directory), sameFolder(windows));
    EXPECT_EQ(sameFolder(panel->directory), sameFolder(system));
}

// The dialog has no caption bar, but its window's text names it for the
// taskbar and Alt+Tab. A second package's dialog, opened while the first
// is on the screen, opens down and right of it, not exactly on top of it,
// and a third beside both.
TEST_F(ScreenSaverRoute, TheDialogIsNamedAndAnotherPackagesOpensBesideIt) {
    const char *names[] = {"Ocean Waves", "Night Sky", "Red Dunes"};
    std::vector<uidriver::Process> runs;
    std::vector<RECT> places;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        target(name);
        std::string package = e2e::writePackage(folder, std::string(name) + " Setup.exe", "SCR", name, payload);
        runs.push_back(uidriver::startAsExplorer(package));
        HWND dialog = uidriver::waitForDialog(runs.back(), TIMEOUT);
        ASSERT_NE(dialog, nullptr);
        char title[256] = "";
        GetWindowTextA(dialog, title, sizeof title);
        EXPECT_EQ(std::string(title), std::string(name) + " Screen Saver Installation");
        RECT place = {};
        ASSERT_TRUE(GetWindowRect(dialog, &place));
        for (const RECT &earlier : places) {
            EXPECT_FALSE(place.left == earlier.left && place.top == earlier.top) << "opened on top of another";
            EXPECT_EQ(place.right - place.left, earlier.right - earlier.left) << "the same dialog, the same size";
        }
        if (!places.empty()) {
            EXPECT_GT(place.left, places.back().left) << "not right of the one before";
            EXPECT_GT(place.top, places.back().top) << "not below the one before";
        }
        places.push_back(place);
    }
    e2e::pictureForTheGuide("dialogs-beside-each-other");
    for (const uidriver::Process &run : runs) {
        uidriver::pressButton(uidriver::waitForDialog(run, TIMEOUT), IDCANCEL);
        EXPECT_EQ(uidriver::waitForExit(run, TIMEOUT), 1u);
    }
}

// The temporary file is marked for deletion until it is put in place: an
// installer killed while it copies a large payload leaves the old saver as
// it was and no temporary file behind.
TEST_F(ScreenSaverRoute, AnInstallerKilledWhileItCopiesLeavesTheOldSaverAndNoTemporaryFile) {
    std::string path = target("Ocean Waves");
    Bytes old = {'o', 'l', 'd'};
    e2e::writeBytes(path, old);
    Bytes large = payload;
    large.resize(256u << 20, 0x5A);
    uidriver::Process process = startPackage("Ocean Waves", large, "");
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    auto temporaryFiles = [&] { return static_cast<int>(e2e::temporaryFilesIn(windows).size()); };
    ASSERT_EQ(temporaryFiles(), 0);
    uidriver::pressButton(dialog, IDOK);
    // The copy is the write step's, a process of its own.
    DWORD writer = e2e::waitForWriteStep(process.id, TIMEOUT);
    ASSERT_NE(writer, 0u) << "no write step";
    HANDLE writeStep = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, writer);
    ASSERT_NE(writeStep, nullptr);
    bool copying = false;
    for (int poll = 0; poll < 20000 && !copying; ++poll) {
        copying = temporaryFiles() > 0;
        if (!copying)
            Sleep(1);
    }
    ASSERT_TRUE(copying) << "the copy was never seen";
    TerminateProcess(writeStep, 9);
    WaitForSingleObject(writeStep, TIMEOUT);
    CloseHandle(writeStep);
    // The user's run does not take the end for a written file: it says
    // that the write did not finish, and Cancel ends it.
    HWND box = e2e::waitForWindowOf(process.id, TIMEOUT);
    ASSERT_NE(box, nullptr) << "the user's run said nothing";
    EXPECT_NE(uidriver::messageBoxText(box).find(path), std::string::npos) << uidriver::messageBoxText(box);
    e2e::pictureForTheGuide("write-step-ended");
    uidriver::pressButton(box, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u) << "the user's run ends without starting anything";
    // The system deletes it once the killed process's handles are closed,
    // which a busy machine may take some seconds to do.
    bool gone = false;
    for (int attempt = 0; attempt < 300 && !gone; ++attempt) {
        gone = temporaryFiles() == 0;
        if (!gone)
            Sleep(50);
    }
    EXPECT_TRUE(gone) << "a temporary file was left in the Windows folder";
    EXPECT_EQ(e2e::readBytes(path), old);
    EXPECT_TRUE(startedPrograms(0).empty()) << "something was started";
}

TEST_F(ScreenSaverRoute, ExitAndEscapeInstallNothing) {
    std::string path = target("Declined");
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "&Exit");
        uidriver::Process process = startPackage("Declined", payload, "");
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        ASSERT_NE(dialog, nullptr);
        if (escape)
            uidriver::pressKey(dialog, VK_ESCAPE);
        else
            uidriver::pressButton(dialog, IDCANCEL);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
        EXPECT_FALSE(e2e::exists(path));
        EXPECT_TRUE(startedPrograms(0).empty());
    }
}

TEST_F(ScreenSaverRoute, EnterPressesInstall) {
    std::string path = target("By Enter");
    uidriver::Process process = startPackage("By Enter", payload, "");
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    uidriver::pressKey(dialog, VK_RETURN);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_EQ(e2e::readBytes(path), payload);
}

// Presses "&Install" and gives the exit status.
DWORD installWithDialog(const uidriver::Process &process, std::string *shownName = nullptr) {
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    if (dialog == nullptr)
        return 1000;
    if (shownName)
        *shownName = uidriver::itemText(dialog, ITEM_NAME);
    uidriver::pressButton(dialog, IDOK);
    return uidriver::waitForExit(process, TIMEOUT);
}

TEST_F(ScreenSaverRoute, AnExistingLongerSaverIsReplacedExactly) {
    std::string path = target("Replaced");
    e2e::writeBytes(path, Bytes(payload.size() * 3, 'o'));
    EXPECT_EQ(installWithDialog(startPackage("Replaced", payload, "")), 0u);
    EXPECT_EQ(e2e::readBytes(path), payload);
}

TEST_F(ScreenSaverRoute, NamesGoIntoTheFileNameUnchanged) {
    // The package holds the name in UTF-8; this test program sees it in its
    // own code page, 1252.
    struct {
        const char *what;
        std::string name;
        std::string seen;
    } cases[] = {
        {"empty name", "", ""},
        {"spaces", "Deep  Blue Sea", "Deep  Blue Sea"},
        {"letters beyond ASCII", u8"N\u00E4chtliche Str\u00F6mung",
         "N\xE4"
         "chtliche Str\xF6mung"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = target(c.seen);
        std::string shown;
        EXPECT_EQ(installWithDialog(startPackage(c.name, payload, ""), &shown), 0u);
        EXPECT_EQ(shown, c.seen);
        EXPECT_EQ(e2e::readBytes(path), payload);
        auto started = startedPrograms(2);
        const e2e::Started *saver = find(started, path);
        ASSERT_NE(saver, nullptr);
        EXPECT_EQ(saver->commandLine, path + " xxx xxx") << "no quotes added";
        const e2e::Started *panel = find(started, launcher);
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(panel->commandLine.find("desk.cpl,InstallScreenSaver " + path), std::string::npos);
    }
    // The file has exactly these letters: look it up by its wide name.
    ASSERT_EQ(GetACP(), 1252u);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"C:\\windows\\N\u00E4chtliche Str\u00F6mung.scr", &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// Puts the recorder in place of the system folder's rundll32.exe, loaded
// instead of Wine's own (the prefix's DLL overrides say so), for as long as
// it lives; Wine's own comes back however the test ends.
class SystemRundll32Recorder {
public:
    SystemRundll32Recorder() {
        char folder[MAX_PATH];
        GetSystemDirectoryA(folder, MAX_PATH);
        path = std::string(folder) + "\\rundll32.exe";
        wines = e2e::readBytes(path);
        e2e::writeBytes(path, e2e::recorderBytes());
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &overrides, nullptr);
        RegSetValueExA(overrides, "rundll32.exe", 0, REG_SZ, reinterpret_cast<const BYTE *>("native"), 7);
    }
    ~SystemRundll32Recorder() {
        RegDeleteValueA(overrides, "rundll32.exe");
        RegCloseKey(overrides);
        e2e::writeBytes(path, wines);
    }
    std::string path;

private:
    Bytes wines;
    HKEY overrides = nullptr;
};

// rundll32.exe is taken from the Windows folder where one is there, and
// from the system folder otherwise (Windows 10 and 11 keep it only there);
// the request's text is the same.
TEST_F(ScreenSaverRoute, TheControlPanelRequestFindsRundll32InTheWindowsOrTheSystemFolder) {
    SystemRundll32Recorder systemLauncher;
    ASSERT_FALSE(e2e::recorderBytes().empty());
    for (bool inWindowsFolder : {true, false}) {
        SCOPED_TRACE(inWindowsFolder ? "rundll32.exe in the Windows folder" : "only in the system folder");
        if (!inWindowsFolder)
            e2e::removeFile(launcher);
        std::string path = target("Launcher Saver");
        EXPECT_EQ(installWithDialog(startPackage("Launcher Saver", payload, path)), 0u);
        auto started = startedPrograms(2);
        const e2e::Started *panel = find(started, inWindowsFolder ? launcher : systemLauncher.path);
        ASSERT_NE(panel, nullptr) << "no control panel request from the expected folder";
        const std::string request = " desk.cpl,InstallScreenSaver " + path;
        EXPECT_EQ(
            panel->commandLine.substr(panel->commandLine.size() - std::min(panel->commandLine.size(), request.size())),
            request)
            << panel->commandLine;
        EXPECT_NE(find(started, path), nullptr) << "the saver was started";
        EXPECT_EQ(started.size(), 2u) << "one request, one saver";
    }
}

TEST_F(ScreenSaverRoute, AnEmptyPayloadWritesAnEmptyFileThatCannotStart) {
    std::string path = target("Empty Payload");
    EXPECT_EQ(installWithDialog(startPackage("Empty Payload", {}, "")), 1u);
    ASSERT_TRUE(e2e::exists(path));
    EXPECT_TRUE(e2e::readBytes(path).empty());
    auto started = startedPrograms(1);
    ASSERT_EQ(started.size(), 1u) << "the control panel request only";
    EXPECT_EQ(started[0].program, launcher);
}

TEST_F(ScreenSaverRoute, UnsafeOrTooLongNamesAreADamagedPackage) {
    // The invisible marks too: a right-to-left override, a right-to-left
    // mark, the Arabic letter mark and a zero width space.
    const std::string names[] = {"..\\Escaped",
                                 "sub/dir",
                                 "C:Drive",
                                 "..",
                                 "a:b",
                                 "CON",
                                 "lpt1.txt",
                                 std::string(244, 'L'),
                                 "Waves\xE2\x80\xAE"
                                 "exe.rcs",
                                 "Waves\xE2\x80\x8F",
                                 "\xD8\xA8\xD8\x9C",
                                 "Ocean\xE2\x80\x8BWaves"};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        e2e::Snapshot windowsBefore = e2e::snapshot(windows);
        uidriver::Process process = startPackage(name, payload, "");
        e2e::Snapshot withPackage = e2e::snapshot(folder);
        HWND box = uidriver::waitForDialog(process, TIMEOUT);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(uidriver::hasItem(box, ITEM_NAME)) << "\"INSTALL\" must not be shown";
        EXPECT_EQ(uidriver::messageBoxText(box),
                  "This installation package is damaged and cannot be installed. Please download it again.");
        uidriver::pressButton(box, IDOK);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
        EXPECT_TRUE(startedPrograms(0).empty());
        EXPECT_EQ(e2e::snapshot(windows), windowsBefore);
        EXPECT_EQ(e2e::snapshot(folder), withPackage);
    }
    EXPECT_FALSE(e2e::exists(e2e::windowsDirectory().substr(0, 3) + "Escaped.scr"));
}

// The whole chain a maker and a user go through: saverpack.exe makes the
// package, the user runs it and presses "&Install".
TEST_F(ScreenSaverRoute, APackageMadeBySaverpackInstalls) {
    std::string path = target("Packed By Saverpack");
    std::string payloadFile = folder + "\\saver.scr";
    e2e::writeBytes(payloadFile, payload);
    std::string package = folder + "\\Packed Setup.exe";
    uidriver::Process packing =
        uidriver::start(std::string("\"") + SAVERPACK_EXE + "\" scr --name \"Packed By Saverpack\" -o \"" + package +
                            "\" \"" + payloadFile + "\"",
                        folder);
    ASSERT_EQ(uidriver::waitForExit(packing, TIMEOUT), 0u);

    log = e2e::startRecording(folder, path);
    EXPECT_EQ(installWithDialog(uidriver::startAsExplorer(package)), 0u);
    EXPECT_EQ(e2e::readBytes(path), payload);
    auto started = startedPrograms(2);
    const e2e::Started *saver = find(started, path);
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->commandLine, path + " xxx xxx");
}

class HeldTarget : public ScreenSaverRoute {
protected:
    void hold(const std::string &path) {
        held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    void release() {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }
    void TearDown() override {
        release();
        ScreenSaverRoute::TearDown();
    }
    // Presses "&Install" and gives the error box that follows: the write
    // step's, a process started by the user's run from the same package.
    HWND installIntoHeldFile(const uidriver::Process &process) {
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        if (dialog == nullptr)
            return nullptr;
        uidriver::pressButton(dialog, IDOK);
        DWORD writer = e2e::waitForWriteStep(process.id, TIMEOUT);
        EXPECT_NE(writer, 0u) << "no write step";
        EXPECT_NE(writer, process.id);
        return writer == 0 ? nullptr : e2e::waitForWindowOf(writer, TIMEOUT);
    }
    HANDLE held = INVALID_HANDLE_VALUE;
};

TEST_F(HeldTarget, CancelKeepsTheOldFileAndStartsNothing) {
    std::string path = target("Held Saver");
    Bytes old(1000, 'o');
    e2e::writeBytes(path, old);
    hold(path);
    uidriver::Process process = startPackage("Held Saver", payload, "");
    HWND box = installIntoHeldFile(process);
    ASSERT_NE(box, nullptr) << "no error box";
    std::string text = uidriver::messageBoxText(box);
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
    EXPECT_TRUE(uidriver::hasItem(box, IDRETRY));
    EXPECT_TRUE(uidriver::hasItem(box, IDCANCEL));
    uidriver::pressButton(box, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    EXPECT_TRUE(startedPrograms(0).empty()) << "no control panel request, no start";
    release();
    EXPECT_EQ(e2e::readBytes(path), old);
}

// A read-only saver held by another program: Retry, Retry, Cancel leave the
// old saver, read-only still, and no temporary file in the Windows folder.
TEST_F(HeldTarget, AHeldReadOnlySaverRetriedThenCancelledLeavesNoTemporaryFile) {
    std::string path = target("Held Read-Only Saver");
    Bytes old(1000, 'o');
    e2e::writeBytes(path, old);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    hold(path);
    e2e::Snapshot before = e2e::snapshot(windows);
    Bytes large = payload;
    large.resize(4u << 20, 0x5A);
    uidriver::Process process = startPackage("Held Read-Only Saver", large, "");
    HWND box = installIntoHeldFile(process);
    for (int press = 0; press < 3; ++press) {
        ASSERT_NE(box, nullptr) << "no error box at press " << press;
        EXPECT_EQ(e2e::snapshot(windows), before) << "a temporary file is left at press " << press;
        uidriver::pressButton(box, press < 2 ? IDRETRY : IDCANCEL);
        if (press < 2) {
            // The same write step asks again once it has tried again.
            DWORD writer = e2e::waitForWriteStep(process.id, TIMEOUT);
            uidriver::Process writeStep;
            writeStep.id = writer;
            writeStep.handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, writer);
            box = uidriver::waitForNextDialog(writeStep, box, TIMEOUT);
            CloseHandle(writeStep.handle);
        }
    }
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    EXPECT_EQ(e2e::snapshot(windows), before) << "a temporary file is left";
    release();
    EXPECT_EQ(e2e::readBytes(path), old);
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "still read-only";
    EXPECT_TRUE(startedPrograms(0).empty());
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HeldTarget, RetryAfterTheFileIsReleasedInstalls) {
    std::string path = target("Held Then Released");
    e2e::writeBytes(path, Bytes(1000, 'o'));
    hold(path);
    uidriver::Process process = startPackage("Held Then Released", payload, "");
    HWND box = installIntoHeldFile(process);
    ASSERT_NE(box, nullptr) << "no error box";
    release();
    uidriver::pressButton(box, IDRETRY);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_EQ(e2e::readBytes(path), payload);
    EXPECT_EQ(startedPrograms(2).size(), 2u);
}

// The system's own text for an error code, as the installer shows it.
std::string systemText(DWORD error) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    return std::string(text, length);
}

// The box names the failing call's reason in the system's words and gives
// the advice for that reason, not another's. Replacing a file that another
// program holds open is refused: Windows and Wine give "access denied" for
// it (a sharing violation where the holder's sharing is checked instead);
// either way the advice must match the reason shown.
TEST_F(HeldTarget, TheBoxGivesTheReasonAndTheAdviceThatFitsIt) {
    std::string path = target("Held For Advice");
    e2e::writeBytes(path, Bytes(1000, 'o'));
    hold(path);
    uidriver::Process process = startPackage("Held For Advice", payload, "");
    HWND box = installIntoHeldFile(process);
    ASSERT_NE(box, nullptr) << "no error box";
    std::string text = uidriver::messageBoxText(box);
    uidriver::pressButton(box, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);

    const struct {
        DWORD error;
        const char *advice;
    } reasons[] = {
        {ERROR_SHARING_VIOLATION, "Close any program that is using it. "},
        {ERROR_ACCESS_DENIED, "Make sure it is not read-only or in use and you may change it. "},
    };
    int shown = 0;
    for (const auto &reason : reasons) {
        std::string words = systemText(reason.error);
        ASSERT_FALSE(words.empty());
        bool named = text.find(":\n" + words + "\n\n") != std::string::npos;
        EXPECT_EQ(text.find(reason.advice) != std::string::npos, named)
            << "error " << reason.error << (named ? " named without its advice" : "'s advice for another reason")
            << ":\n"
            << text;
        shown += named;
    }
    EXPECT_EQ(shown, 1) << "the reason is neither a sharing violation nor access denied:\n" << text;
    EXPECT_NE(text.find("Press Retry to try again, or Cancel to stop the installation."), std::string::npos) << text;
    release();
    EXPECT_EQ(e2e::readBytes(path), Bytes(1000, 'o'));
}

} // namespace
