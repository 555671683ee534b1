// Installs for the current user and unattended installs, end to end under
// Wine. Every Wine process holds a full administrator token, so the
// standard user's path is taken here through /CURRENTUSER (the fakes show
// the token's own choice), and an unattended run writes in its own process
// as an elevated script's does.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <string>

#include "tests/tools/ui_driver.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 15000;
const char ENTRIES[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool entryExists(HKEY root, const std::string &key) {
    HKEY entry;
    if (RegOpenKeyExA(root, (ENTRIES + key).c_str(), 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS)
        return false;
    RegCloseKey(entry);
    return true;
}

std::string entryText(HKEY root, const std::string &key, const char *name) {
    char data[1024] = "";
    DWORD size = sizeof data;
    if (RegGetValueA(root, (ENTRIES + key).c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return "<none>";
    return data;
}

std::string userPrograms() {
    char folder[MAX_PATH];
    SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::string(folder) + "\\Programs\\Screen Savers";
}

class Unattended : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("unattended");
        windows = e2e::windowsDirectory();
        launcher = windows + "\\rundll32.exe";
        e2e::writeBytes(launcher, e2e::recorderBytes());
        saver = windows + "\\Quiet Saver.scr";
        e2e::removeFile(saver);
        recordFile = windows + "\\KORVEL.ini";
        e2e::removeFile(recordFile);
        payload = e2e::recorderBytes();
        payload.resize(payload.size() + 2000, 'q');
        cleanEntries();
    }
    void TearDown() override {
        e2e::removeFile(saver);
        e2e::removeFile(launcher);
        e2e::removeFile(recordFile);
        cleanEntries();
    }
    void cleanEntries() {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const char *key : {"Quiet Saver.scr", "Quiet Module.ss"})
                RegDeleteTreeA(root, (std::string(ENTRIES) + key).c_str());
    }
    // Runs the package with `arguments` and waits for its end, watching that
    // no window of it shows at any time; gives its exit status.
    DWORD runUnattended(const Bytes &package, const std::string &arguments, bool *windowShown) {
        std::string path = folder + "\\Setup.exe";
        e2e::writeBytes(path, package);
        log = e2e::startRecording(folder);
        uidriver::Process process = uidriver::start("\"" + path + "\" " + arguments, folder);
        *windowShown = false;
        DWORD started = GetTickCount();
        while (WaitForSingleObject(process.handle, 10) == WAIT_TIMEOUT && GetTickCount() - started < TIMEOUT)
            *windowShown = *windowShown || !uidriver::windowsOf(process).empty();
        return uidriver::waitForExit(process, TIMEOUT);
    }
    std::string folder, windows, launcher, saver, recordFile, log;
    Bytes payload;
};

// For the current user: the saver and its remover in a folder of their own
// under the user's programs folder, the entry under HKCU; the Windows
// folder and HKLM untouched. The control panel request names that path,
// and the remover removes it all.
TEST_F(Unattended, ACurrentUserInstallWritesOnlyUnderTheProfile) {
    e2e::Snapshot windowsBefore = e2e::snapshot(windows);
    std::string path = folder + "\\Setup.exe";
    e2e::writeBytes(path, e2e::packageBytes("SCR", "Quiet Saver", payload));
    log = e2e::startRecording(folder);
    uidriver::Process process = uidriver::start("\"" + path + "\" /CURRENTUSER", folder);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    uidriver::pressButton(dialog, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_EQ(e2e::snapshot(windows), windowsBefore) << "the Windows folder is untouched";
    EXPECT_FALSE(entryExists(HKEY_LOCAL_MACHINE, "Quiet Saver.scr"));
    ASSERT_TRUE(entryExists(HKEY_CURRENT_USER, "Quiet Saver.scr"));
    std::string uninstall = entryText(HKEY_CURRENT_USER, "Quiet Saver.scr", "UninstallString");
    std::string remover = uninstall.substr(1, uninstall.size() - 2);
    std::string installed = remover.substr(0, remover.rfind('\\')) + "\\Quiet Saver.scr";
    EXPECT_EQ(remover.rfind(userPrograms(), 0), 0u) << remover;
    EXPECT_EQ(e2e::readBytes(installed), payload);
    std::vector<e2e::Started> started = e2e::waitForRecorded(log, 2, 10000);
    ASSERT_EQ(started.size(), 2u);
    bool requested = false;
    for (const e2e::Started &program : started)
        requested =
            requested || (program.program == launcher &&
                          program.commandLine.find("desk.cpl,InstallScreenSaver " + installed) != std::string::npos);
    EXPECT_TRUE(requested) << "the request names the saver's full path";

    uidriver::Process removal = uidriver::start(uninstall + " /S", folder);
    EXPECT_EQ(uidriver::waitForExit(removal, TIMEOUT), 0u);
    EXPECT_FALSE(entryExists(HKEY_CURRENT_USER, "Quiet Saver.scr"));
    EXPECT_FALSE(e2e::exists(installed));
    // The remover's copy deletes the remover, then its folder, once the
    // removal has ended: waited for until the folder is gone.
    std::string removerFolder = remover.substr(0, remover.rfind('\\'));
    DWORD waited = GetTickCount();
    while (e2e::exists(removerFolder) && GetTickCount() - waited < 10000)
        Sleep(50);
    EXPECT_FALSE(e2e::exists(remover));
    EXPECT_FALSE(e2e::exists(removerFolder)) << "the folder of its own goes";
}

// Deletes the folder and everything in it.
void removeTree(const std::string &path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path + "\\" + name);
            else
                DeleteFileA((path + "\\" + name).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// A profile whose local application-data folder is missing (deleted, or
// never made): the install for the current user makes it, as the system
// does for a program that asks for it, and installs there.
TEST_F(Unattended, ACurrentUserInstallMakesAMissingLocalApplicationDataFolder) {
    char local[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
    const std::string aside = std::string(local) + ".aside";
    removeTree(aside);
    ASSERT_TRUE(MoveFileA(local, aside.c_str()));
    bool windowShown = false;
    DWORD status = runUnattended(e2e::packageBytes("SCR", "Quiet Saver", payload), "/S /CURRENTUSER", &windowShown);
    std::string uninstall = entryText(HKEY_CURRENT_USER, "Quiet Saver.scr", "QuietUninstallString");
    bool installed = e2e::exists(userPrograms());
    if (status == 0) {
        uidriver::waitForExit(uidriver::start(uninstall, folder), TIMEOUT);
        // The removal's copy holds the saver's claim until it has deleted
        // the remover: the next test's install of the same saver waits
        // for that rather than end as another run (1618).
        // Its own file and folder go as it ends, with the claim.
        std::string remover = uninstall.substr(1, uninstall.find('"', 1) - 1);
        for (DWORD started = GetTickCount();
             (e2e::exists(remover) || e2e::removerCopies() > 0) && GetTickCount() - started < 10000;)
            Sleep(50);
        EXPECT_FALSE(e2e::exists(remover)) << "the remover stays";
    }
    removeTree(local);
    ASSERT_TRUE(MoveFileA(aside.c_str(), local)) << "the profile's folder is left at " << aside;
    EXPECT_EQ(status, 0u) << "1620: the package said to be damaged";
    EXPECT_FALSE(windowShown);
    EXPECT_TRUE(installed) << "nothing under the made folder";
}

// Each unattended end as its exit status, with no window of the run at any
// time and nothing started.
TEST_F(Unattended, EachEndIsItsExitStatusAndNothingShows) {
    Bytes good = e2e::packageBytes("SCR", "Quiet Saver", payload);
    Bytes cut = good;
    cut.resize(cut.size() - 10);
    Bytes flipped = good;
    flipped[flipped.size() - 20] ^= 1;
    Bytes module = e2e::packageBytes("MOD", "Quiet Module", payload);
    enum Setup { Nothing, Held, Player };
    struct Case {
        const char *what;
        Bytes package;
        const char *arguments;
        Setup setup;
        DWORD status;
    } cases[] = {
        {"installed", good, "/S", Nothing, 0},
        {"installed, /VERYSILENT", good, "/VERYSILENT", Nothing, 0},
        {"switches among ignored words", good, "old-shortcut-text /s more", Nothing, 0},
        {"damaged", e2e::packageBytes("SCR", "CON", payload), "/S", Nothing, 1620},
        {"cut short", cut, "/S", Nothing, 1620},
        {"a payload that fails its checksum", flipped, "/S", Nothing, 1620},
        {"the target held open", good, "/S", Held, 1603},
        {"a module without the player", module, "/S", Nothing, 2},
        {"a module with /CURRENTUSER", module, "/S /CURRENTUSER", Player, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        e2e::removeFile(saver);
        e2e::writeBytes(saver, Bytes(10, 'o'));
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.setup == Held)
            held = CreateFileA(saver.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (c.setup == Player) {
            std::string playerFolder = folder + "\\";
            Bytes record(772, 'r');
            std::memcpy(record.data() + 255, playerFolder.c_str(), playerFolder.size() + 1);
            e2e::writeBytes(recordFile, record);
        }
        bool windowShown = false;
        EXPECT_EQ(runUnattended(c.package, c.arguments, &windowShown), c.status);
        EXPECT_FALSE(windowShown) << "a window showed";
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(e2e::readBytes(saver), c.status == 0 ? payload : Bytes(10, 'o'));
        EXPECT_EQ(entryExists(HKEY_LOCAL_MACHINE, "Quiet Saver.scr"), c.status == 0);
        Sleep(300);
        EXPECT_TRUE(e2e::recorded(log).empty()) << "nothing is started";
        e2e::removeFile(recordFile);
        cleanEntries();
    }
}

// "/?" shows the switches and the exit statuses in a box.
TEST_F(Unattended, TheHelpSwitchShowsTheSwitchesAndTheStatuses) {
    std::string path = folder + "\\Setup.exe";
    e2e::writeBytes(path, e2e::packageBytes("SCR", "Quiet Saver", payload));
    uidriver::Process process = uidriver::start("\"" + path + "\" /?", folder);
    HWND box = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(box, nullptr);
    std::string text = uidriver::messageBoxText(box);
    for (const char *expected : {"/S, /VERYSILENT", "/SILENT", "/ALLUSERS", "/CURRENTUSER", "1602", "1603", "1620"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    e2e::pictureForTheGuide("switches-box");
    uidriver::pressButton(box, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_FALSE(e2e::exists(saver));
}

// A run that nobody watches shows nothing, "/?" among its switches too: it
// ends at once with 0, without the box, and installs nothing.
TEST_F(Unattended, TheHelpSwitchInAnUnattendedRunShowsNothing) {
    Bytes package = e2e::packageBytes("SCR", "Quiet Saver", payload);
    for (const char *arguments : {"/S /?", "/? /VERYSILENT", "/SILENT /?"}) {
        SCOPED_TRACE(arguments);
        bool windowShown = false;
        EXPECT_EQ(runUnattended(package, arguments, &windowShown), 0u);
        EXPECT_FALSE(windowShown) << "a window showed";
        EXPECT_FALSE(e2e::exists(saver));
        EXPECT_TRUE(e2e::recorded(log).empty()) << "nothing is started";
    }
}

} // namespace
