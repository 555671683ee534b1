// Settings > Apps, end to end: what an install registers, and the remover
// that the entry names, run as Settings runs it. Wine gives every process a
// full administrator token, so the write step's elevation is a second
// process here, not a prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "tests/tools/ui_driver.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 15000;
// Every box of a removal is under this caption.
const char REMOVAL_CAPTION[] = "Screen Saver Removal";
const char ENTRIES[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A value of the entry of that key: its text, or its number written out;
// "<none>" when it is not there.
std::string entryValue(const std::string &key, const char *name) {
    HKEY entry;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (ENTRIES + key).c_str(), 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS)
        return "<no entry>";
    char data[1024] = "";
    DWORD size = sizeof data - 1, type = 0;
    LSTATUS status = RegQueryValueExA(entry, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
    RegCloseKey(entry);
    if (status != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD) {
        DWORD number;
        std::memcpy(&number, data, sizeof number);
        return std::to_string(number);
    }
    return std::string(data, size > 0 && data[size - 1] == '\0' ? size - 1 : size);
}

std::string screenSaverSetting() {
    char data[MAX_PATH] = "";
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE",
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, data, &size) != ERROR_SUCCESS)
        return "";
    return data;
}

void setScreenSaverSetting(const std::string &path, DWORD type = REG_SZ) {
    RegSetKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE", type, path.c_str(),
                    static_cast<DWORD>(path.size() + 1));
}

// The package with a publisher and a version after its name.
Bytes withDetails(Bytes package, const std::string &name, const std::string &publisher, const std::string &version) {
    uint32_t offset = package[90] | package[91] << 8 | package[92] << 16 | static_cast<uint32_t>(package[93]) << 24;
    std::string details = publisher + '\0' + version + '\0';
    std::memcpy(&package[offset + name.size() + 1], details.data(), details.size());
    return package;
}

// The program of a command line that begins with a quoted path.
std::string programOf(const std::string &commandLine) {
    return commandLine.substr(1, commandLine.find('"', 1) - 1);
}

class Removal : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("removal");
        windows = e2e::windowsDirectory();
        e2e::writeBytes(windows + "\\rundll32.exe", e2e::recorderBytes());
        saver = windows + "\\Removal Saver.scr";
        e2e::removeFile(saver);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(ENTRIES) + "Removal Saver.scr").c_str());
        payload = e2e::recorderBytes();
        payload.resize(payload.size() + 3000, 'p');
    }
    void TearDown() override {
        e2e::removeFile(saver);
        e2e::removeFile(windows + "\\rundll32.exe");
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(ENTRIES) + "Removal Saver.scr").c_str());
    }
    // Installs the package and gives its exit status.
    DWORD install(const Bytes &package) {
        std::string path = folder + "\\Setup.exe";
        e2e::writeBytes(path, package);
        e2e::startRecording(folder);
        uidriver::Process process = uidriver::startAsExplorer(path);
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        if (dialog == nullptr)
            return 1000;
        uidriver::pressButton(dialog, IDOK);
        return uidriver::waitForExit(process, TIMEOUT);
    }
    // Runs the entry's command line, as Settings does.
    uidriver::Process runEntry(const char *value) {
        std::string commandLine = entryValue("Removal Saver.scr", value);
        return uidriver::start(commandLine, folder);
    }
    // True once the path is gone, waited for up to `timeoutMs`.
    static bool goneWithin(const std::string &path, DWORD timeoutMs) {
        DWORD started = GetTickCount();
        while (e2e::exists(path))
            if (GetTickCount() - started > timeoutMs)
                return false;
            else
                Sleep(50);
        return true;
    }
    // The copies that removed a remover: none may be left in the temporary
    // folder.
    static int removerCopies() {
        char temporary[MAX_PATH];
        GetTempPathA(MAX_PATH, temporary);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((std::string(temporary) + "ssr*.tmp").c_str(), &found);
        int count = 0;
        if (search != INVALID_HANDLE_VALUE) {
            do
                ++count;
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        return count;
    }
    std::string folder, windows, saver;
    Bytes payload;
};

TEST_F(Removal, TheInstallRegistersAndTheRemoverRemovesEverythingAndItself) {
    Bytes package = withDetails(e2e::packageBytes("SCR", "Removal Saver", payload), "Removal Saver",
                                "Example Studio", "1.2.3");
    ASSERT_EQ(install(package), 0u);
    const std::string key = "Removal Saver.scr";
    SYSTEMTIME today;
    GetLocalTime(&today);
    char date[9];
    snprintf(date, sizeof date, "%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
    std::string uninstall = entryValue(key, "UninstallString");
    std::string remover = programOf(uninstall);
    struct {
        const char *name;
        std::string value;
    } expected[] = {
        {"DisplayName", "Removal Saver"},
        {"DisplayIcon", saver},
        {"DisplayVersion", "1.2.3"},
        {"Publisher", "Example Studio"},
        {"EstimatedSize", std::to_string((payload.size() + 1023) / 1024)},
        {"InstallDate", date},
        {"NoModify", "1"},
        {"NoRepair", "1"},
        {"QuietUninstallString", "\"" + remover + "\" /S"},
    };
    for (const auto &value : expected)
        EXPECT_EQ(entryValue(key, value.name), value.value) << value.name;
    EXPECT_EQ(uninstall, "\"" + remover + "\"");
    ASSERT_TRUE(e2e::exists(remover)) << remover;
    EXPECT_NE(remover.find("\\Screen Savers\\"), std::string::npos) << remover;

    // The setting names the saver in other letters, as an expandable text
    // (either is how a setting may be stored): it is still this saver.
    std::string shouted = saver;
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](unsigned char c) { return std::toupper(c); });
    setScreenSaverSetting(shouted, REG_EXPAND_SZ);
    ASSERT_EQ(screenSaverSetting(), shouted);
    int copiesBefore = removerCopies();
    uidriver::Process process = runEntry("UninstallString");
    HWND box = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(box, nullptr) << "no question";
    EXPECT_NE(uidriver::messageBoxText(box).find("Remove Removal Saver?"), std::string::npos)
        << uidriver::messageBoxText(box);
    EXPECT_EQ(uidriver::windowText(box), REMOVAL_CAPTION);
    e2e::pictureForTheGuide("remove-question");
    uidriver::pressButton(box, IDYES);
    // Once everything is gone, the run says so, and ends when it is read.
    HWND told = uidriver::waitForNextDialog(process, box, TIMEOUT);
    ASSERT_NE(told, nullptr) << "no word that the saver was removed";
    EXPECT_EQ(uidriver::messageBoxText(told), "Removal Saver was removed.");
    EXPECT_EQ(uidriver::windowText(told), REMOVAL_CAPTION);
    EXPECT_FALSE(e2e::exists(saver)) << "told before the saver went";
    e2e::pictureForTheGuide("removed-box");
    uidriver::pressButton(told, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_FALSE(e2e::exists(saver));
    EXPECT_EQ(entryValue(key, "DisplayName"), "<no entry>");
    EXPECT_EQ(screenSaverSetting(), "") << "the setting named the saver";
    std::string removerFolder = remover.substr(0, remover.rfind('\\'));
    EXPECT_TRUE(goneWithin(removerFolder, 10000)) << removerFolder << " is still there";
    DWORD started = GetTickCount();
    while (removerCopies() > copiesBefore && GetTickCount() - started < 10000)
        Sleep(50);
    EXPECT_EQ(removerCopies(), copiesBefore) << "the copy that removed the remover stays";
}

// "/S" removes without a box, also when the saver was deleted by hand;
// another saver chosen since stays the user's setting.
TEST_F(Removal, QuietRemovalAsksNothingAndCleansUpAfterASaverDeletedByHand) {
    ASSERT_EQ(install(e2e::packageBytes("SCR", "Removal Saver", payload)), 0u);
    EXPECT_EQ(entryValue("Removal Saver.scr", "Publisher"), "<none>") << "no details, no publisher";
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayVersion"), "<none>");
    std::string remover = programOf(entryValue("Removal Saver.scr", "UninstallString"));
    e2e::removeFile(saver);
    const std::string other = windows + "\\Another Saver.scr";
    setScreenSaverSetting(other);
    uidriver::Process process = runEntry("QuietUninstallString");
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_TRUE(uidriver::windowsOf(process).empty());
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayName"), "<no entry>");
    EXPECT_EQ(screenSaverSetting(), other);
    EXPECT_TRUE(goneWithin(remover, 10000));
}

// A saver held open: the write step's box says it could not be removed,
// and that Cancel stops the removal, under the removal's caption; Cancel
// leaves the saver, the entry and the remover. Unattended, the same ends
// with 1603 and no box.
TEST_F(Removal, AHeldSaverAsksAndCancelLeavesEverything) {
    ASSERT_EQ(install(e2e::packageBytes("SCR", "Removal Saver", payload)), 0u);
    std::string remover = programOf(entryValue("Removal Saver.scr", "UninstallString"));
    HANDLE held = CreateFileA(saver.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    uidriver::Process quiet = runEntry("QuietUninstallString");
    EXPECT_EQ(uidriver::waitForExit(quiet, TIMEOUT), 1603u);
    EXPECT_TRUE(uidriver::windowsOf(quiet).empty());
    uidriver::Process process = runEntry("UninstallString");
    HWND question = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(question, nullptr);
    uidriver::pressButton(question, IDYES);
    HWND box = e2e::waitForWriteStepWindow(process.id, TIMEOUT);
    ASSERT_NE(box, nullptr);
    std::string text = uidriver::messageBoxText(box);
    EXPECT_NE(text.find(saver + "\ncould not be removed"), std::string::npos) << text;
    EXPECT_NE(text.find("Cancel to stop the removal."), std::string::npos) << text;
    EXPECT_EQ(text.find("installation"), std::string::npos) << text;
    EXPECT_EQ(uidriver::windowText(box), REMOVAL_CAPTION);
    uidriver::pressButton(box, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    CloseHandle(held);
    EXPECT_TRUE(e2e::exists(saver));
    EXPECT_TRUE(e2e::exists(remover));
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayName"), "Removal Saver");
}

// A second install of a newer package rewrites the entry: its version
// shows; a package without details takes the earlier ones away.
TEST_F(Removal, ASecondInstallUpdatesTheVersionAndOneWithoutDetailsTakesThemAway) {
    ASSERT_EQ(install(withDetails(e2e::packageBytes("SCR", "Removal Saver", payload), "Removal Saver", "A", "1.0")),
              0u);
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayVersion"), "1.0");
    ASSERT_EQ(install(withDetails(e2e::packageBytes("SCR", "Removal Saver", payload), "Removal Saver", "A", "2.0.1")),
              0u);
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayVersion"), "2.0.1");
    EXPECT_EQ(entryValue("Removal Saver.scr", "Publisher"), "A");
    ASSERT_EQ(install(e2e::packageBytes("SCR", "Removal Saver", payload)), 0u);
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayVersion"), "<none>");
    EXPECT_EQ(entryValue("Removal Saver.scr", "Publisher"), "<none>");
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayName"), "Removal Saver");
}

// A module's remover empties the record's module path and leaves every
// other byte of the record as it was.
TEST_F(Removal, AModulesRemoverEmptiesOnlyTheRecordsModulePath) {
    std::string playerFolder = folder + "\\Player\\";
    CreateDirectoryA(playerFolder.c_str(), nullptr);
    e2e::writeBytes(playerFolder + "y7 screen savers.scr", e2e::recorderBytes());
    Bytes record(772);
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<unsigned char>(0x41 + i % 26);
    std::memcpy(record.data() + 255, playerFolder.c_str(), playerFolder.size() + 1);
    const std::string recordFile = windows + "\\KORVEL.ini";
    e2e::writeBytes(recordFile, record);
    ASSERT_EQ(install(e2e::packageBytes("MOD", "Removal Module", payload)), 0u);
    const std::string module = playerFolder + "Removal Module.ss";
    ASSERT_TRUE(e2e::exists(module));
    Bytes installed = e2e::readBytes(recordFile);
    std::string remover = programOf(entryValue("Removal Module.ss", "UninstallString"));
    uidriver::Process process = uidriver::start("\"" + remover + "\" /S", folder);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_FALSE(e2e::exists(module));
    Bytes expected = installed;
    expected[510] = 0;
    EXPECT_EQ(e2e::readBytes(recordFile), expected);
    EXPECT_EQ(entryValue("Removal Module.ss", "DisplayName"), "<no entry>");
    EXPECT_TRUE(goneWithin(remover, 10000));
    e2e::removeFile(recordFile);
}

} // namespace
