// Settings > Apps, end to end: what an install registers, and the remover
// that the entry names, run as Settings runs it. Wine gives every process a
// full administrator token, so the write step's elevation is a second
// process here, not a prompt.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/own_path.h"
#include "steps/copy_folder_security.h"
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

std::wstring wideOf(const std::string &utf8) {
    wchar_t text[MAX_PATH] = L"";
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text, MAX_PATH);
    return text;
}

// A text value of the entry of that key, a name in any script (UTF-8), as
// UTF-8; "" when it is not there.
std::string entryText(const std::string &key, const wchar_t *name) {
    wchar_t data[1024] = L"";
    DWORD size = sizeof data;
    RegGetValueW(HKEY_LOCAL_MACHINE, wideOf(ENTRIES + key).c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size);
    char text[2048] = "";
    WideCharToMultiByte(CP_UTF8, 0, data, -1, text, sizeof text, nullptr, nullptr);
    return text;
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
    static int removerCopies() { return e2e::removerCopies(); }
    // Waits, up to ten seconds, until the temporary folder holds at most
    // `count` copies: a copy's file and folder go as it ends.
    static void waitForCopiesAtMost(int count) {
        DWORD started = GetTickCount();
        while (removerCopies() > count && GetTickCount() - started < 10000)
            Sleep(50);
    }
    // Runs the entry's UninstallString, answers Yes to "Remove ...?", and
    // gives the box that the write step then shows (null when none came).
    HWND boxOfTheRemovalAskedBy(uidriver::Process *process) {
        *process = runEntry("UninstallString");
        HWND question = uidriver::waitForDialog(*process, TIMEOUT);
        EXPECT_NE(question, nullptr) << "no question";
        if (question == nullptr)
            return nullptr;
        uidriver::pressButton(question, IDYES);
        return e2e::waitForWriteStepWindow(process->id, TIMEOUT);
    }
    std::string folder, windows, saver;
    Bytes payload;
};

// The elevated removal's copy folder gets its rules from a descriptor laid
// out by hand: it must be, byte for byte, what the system makes of the
// rules' SDDL text.
TEST(RemoverCopyFolder, ItsRulesAreWhatTheSystemMakesOfTheirSddl) {
    const char sddl[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;WD)";
    PSECURITY_DESCRIPTOR made = nullptr;
    ULONG size = 0;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &made, &size));
    const unsigned char *madeBytes = static_cast<const unsigned char *>(made);
    std::vector<unsigned char> expected(madeBytes, madeBytes + size);
    LocalFree(made);
    void *ours = const_cast<void *>(static_cast<const void *>(&COPY_FOLDER_SECURITY));
    const unsigned char *ourBytes = static_cast<const unsigned char *>(ours);
    EXPECT_EQ(std::vector<unsigned char>(ourBytes, ourBytes + sizeof COPY_FOLDER_SECURITY), expected);
    EXPECT_TRUE(IsValidSecurityDescriptor(ours));
}

TEST_F(Removal, TheInstallRegistersAndTheRemoverRemovesEverythingAndItself) {
    Bytes package =
        withDetails(e2e::packageBytes("SCR", "Removal Saver", payload), "Removal Saver", "Example Studio", "1.2.3");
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
        {"DisplayIcon", saver + ",0"},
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
    waitForCopiesAtMost(copiesBefore);
    // At most as many: an earlier test's copy may have ended meanwhile.
    EXPECT_LE(removerCopies(), copiesBefore) << "the copy that removed the remover stays";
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

// The setting may name the saver by its short (8.3) path, as the Display
// control panel may write it: that is the saver too, and the setting goes
// with it. The short path of another saver stays the user's choice.
TEST_F(Removal, ASettingThatNamesTheSaverByItsShortPathGoesWithIt) {
    const std::string other = windows + "\\Removal Saver Too.scr";
    e2e::writeBytes(other, payload);
    for (bool theSaver : {true, false}) {
        SCOPED_TRACE(theSaver ? "the saver's short path" : "another saver's short path");
        ASSERT_EQ(install(e2e::packageBytes("SCR", "Removal Saver", payload)), 0u);
        char shortPath[MAX_PATH] = "";
        DWORD length = GetShortPathNameA((theSaver ? saver : other).c_str(), shortPath, MAX_PATH);
        ASSERT_GT(length, 0u);
        ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
        ASSERT_EQ(std::string(shortPath).find(' '), std::string::npos) << shortPath << ": no short name here";
        setScreenSaverSetting(shortPath);
        std::string remover = programOf(entryValue("Removal Saver.scr", "UninstallString"));
        uidriver::Process process = runEntry("QuietUninstallString");
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
        EXPECT_FALSE(e2e::exists(saver));
        EXPECT_EQ(screenSaverSetting(), theSaver ? "" : shortPath);
        EXPECT_TRUE(goneWithin(remover.substr(0, remover.rfind('\\')), 10000));
    }
    e2e::removeFile(other);
}

// A comma in the name: the entry's icon is the saver's file and its index,
// which the list reads back as that file; the remover still removes it.
TEST_F(Removal, TheIconOfANameWithACommaNamesTheWholePath) {
    const std::string key = "Removal, Saver.scr";
    const std::string comma = windows + "\\" + key;
    ASSERT_EQ(install(e2e::packageBytes("SCR", "Removal, Saver", payload)), 0u);
    EXPECT_EQ(entryValue(key, "DisplayIcon"), comma + ",0");
    std::string remover = programOf(entryValue(key, "UninstallString"));
    uidriver::Process process = uidriver::start(entryValue(key, "QuietUninstallString"), folder);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_FALSE(e2e::exists(comma));
    EXPECT_EQ(entryValue(key, "DisplayName"), "<no entry>");
    EXPECT_TRUE(goneWithin(remover, 10000));
    e2e::removeFile(comma);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (ENTRIES + key).c_str());
}

// Names that differ only in the case of a letter beyond ASCII ("Ärger",
// "ärger") name one file, which Windows compares without case: their
// packages share the entry, one remover folder (named by the name in upper
// case, as the file system compares names) and the one run's claim. An
// install made before names were folded left its remover in the folder of
// the name as written (4DF1278E for "ärger.scr"): a package run again over
// it leaves no second remover folder.
TEST_F(Removal, NamesThatDifferOnlyInTheCaseOfALetterShareOneRemoverAndOneClaim) {
    const std::string upper = "\xC3\x84rger";
    const std::string lower = "\xC3\xA4rger";
    const std::wstring installed = wideOf(windows + "\\" + upper + ".scr");
    ASSERT_EQ(install(e2e::packageBytes("SCR", upper, payload)), 0u);
    const std::string remover = programOf(entryText(upper + ".scr", L"UninstallString"));
    const std::string removers = remover.substr(0, remover.rfind('\\', remover.rfind('\\') - 1));
    EXPECT_EQ(remover, removers + "\\A7E60030\\uninstall.exe");
    const std::string former = removers + "\\4DF1278E";
    CreateDirectoryA(former.c_str(), nullptr);
    e2e::writeBytes(former + "\\uninstall.exe", e2e::readBytes(remover));

    // While the first package's dialog is open, the second one's run ends.
    const std::string first = folder + "\\Upper.exe";
    const std::string second = folder + "\\Lower.exe";
    e2e::writeBytes(first, e2e::packageBytes("SCR", upper, payload));
    e2e::writeBytes(second, e2e::packageBytes("SCR", lower, payload));
    uidriver::Process open = uidriver::startAsExplorer(first);
    HWND dialog = uidriver::waitForDialog(open, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    uidriver::Process quiet = uidriver::startProgram(second, "\"" + second + "\" /S", folder);
    EXPECT_EQ(uidriver::waitForExit(quiet, TIMEOUT), 1618u) << "the other name's run took a claim of its own";
    uidriver::pressButton(dialog, IDCANCEL);
    uidriver::waitForExit(open, TIMEOUT);

    // Then it installs over the first: the same entry and remover, and the
    // former folder gone.
    uidriver::Process again = uidriver::startProgram(second, "\"" + second + "\" /S", folder);
    EXPECT_EQ(uidriver::waitForExit(again, TIMEOUT), 0u);
    EXPECT_EQ(programOf(entryText(lower + ".scr", L"UninstallString")), remover);
    EXPECT_EQ(entryText(upper + ".scr", L"DisplayName"), lower) << "one entry, the newer package's name";
    EXPECT_TRUE(e2e::exists(remover));
    EXPECT_FALSE(e2e::exists(former)) << "a second remover folder stays";

    uidriver::Process removal = uidriver::start(entryText(lower + ".scr", L"QuietUninstallString"), folder);
    EXPECT_EQ(uidriver::waitForExit(removal, TIMEOUT), 0u);
    EXPECT_EQ(GetFileAttributesW(installed.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(entryText(upper + ".scr", L"DisplayName"), "");
    EXPECT_TRUE(goneWithin(remover.substr(0, remover.rfind('\\')), 10000));
    DeleteFileW(installed.c_str());
    e2e::removeFile(former + "\\uninstall.exe");
    RemoveDirectoryA(former.c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, wideOf(ENTRIES + upper + ".scr").c_str());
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
    uidriver::Process process;
    HWND box = boxOfTheRemovalAskedBy(&process);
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

// What a program of the user's, unelevated, tries while a removal for
// everyone makes its copy in the temporary folder: every copy it can find
// (a file "ssr*.tmp", or a file in a folder "ssr*.tmp") is moved aside and
// its own program put in its place, and each folder is swapped for one of
// its own with its program inside, as fast as it can until stopped.
class Swapper {
public:
    explicit Swapper(const Bytes &program) : program_(program), thread_([this] { run(); }) {}
    // Takes away all the swapper left, its own plants and what it moved
    // aside, so that what stays in the temporary folder is the removal's.
    ~Swapper() {
        stop_ = true;
        thread_.join();
        for (const std::vector<std::string> *paths : {&planted_, &aside_})
            for (auto path = paths->rbegin(); path != paths->rend(); ++path)
                removeWithFiles(*path);
    }

private:
    void run() {
        char temporary[MAX_PATH];
        GetTempPathA(MAX_PATH, temporary);
        const std::string folder = temporary;
        while (!stop_) {
            WIN32_FIND_DATAA found;
            HANDLE search = FindFirstFileA((folder + "ssr*.tmp").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do {
                ++seen;
                std::string path = folder + found.cFileName;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    swapFilesIn(path);
                    if (moveAside(path) && CreateDirectoryA(path.c_str(), nullptr)) {
                        planted_.push_back(path);
                        plant(path + "\\uninstall.exe");
                    }
                } else if (moveAside(path)) {
                    plant(path);
                }
            } while (!stop_ && FindNextFileA(search, &found));
            FindClose(search);
        }
    }
    void swapFilesIn(const std::string &folder) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && moveAside(folder + "\\" + found.cFileName))
                plant(folder + "\\" + found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    void plant(const std::string &path) {
        e2e::writeBytes(path, program_);
        planted_.push_back(path);
    }
    // A file, or a folder with the files in it.
    static void removeWithFiles(const std::string &path) {
        if (DeleteFileA(path.c_str()))
            return;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA((path + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
    }
    bool moveAside(const std::string &path) {
        std::string aside = path + ".aside" + std::to_string(aside_.size());
        if (!MoveFileExA(path.c_str(), aside.c_str(), 0))
            return false;
        aside_.push_back(aside);
        ++swaps;
        return true;
    }

public:
    std::atomic<int> seen{0}, swaps{0};

private:
    Bytes program_;
    std::vector<std::string> aside_, planted_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The elevated removal's copy of the remover cannot be replaced by the
// user's own program between its writing and its start, however the
// swapper goes at it; and the removal still leaves nothing behind. The
// swapper can make a removal fail (a copy that is not the remover's own
// bytes is not started: 1603), never run its program; the remover, run
// again without it, then finishes.
TEST_F(Removal, AProgramOfTheUsersNeverRunsInPlaceOfTheElevatedRemoversCopy) {
    int seen = 0, failed = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(install(e2e::packageBytes("SCR", "Removal Saver", payload)), 0u);
        std::string remover = programOf(entryValue("Removal Saver.scr", "UninstallString"));
        int copiesBefore = removerCopies();
        std::string log = e2e::startRecording(folder);
        DWORD status = 0;
        {
            Swapper swapper(e2e::recorderBytes());
            uidriver::Process removal = runEntry("QuietUninstallString");
            status = uidriver::waitForExit(removal, TIMEOUT);
            // The copy goes on after the removal's runs have ended.
            goneWithin(remover, 10000);
            seen += swapper.seen;
        }
        for (const e2e::Started &started : e2e::recorded(log))
            ADD_FAILURE() << "the swapper's program ran: " << started.commandLine;
        EXPECT_TRUE(status == 0 || status == 1603) << status;
        if (status == 1603) {
            ++failed;
            uidriver::Process again = uidriver::start("\"" + remover + "\" /S", folder);
            EXPECT_EQ(uidriver::waitForExit(again, TIMEOUT), 0u) << "the remover run again";
        }
        EXPECT_FALSE(e2e::exists(saver));
        EXPECT_TRUE(goneWithin(remover.substr(0, remover.rfind('\\')), 10000)) << "the remover's folder stays";
        waitForCopiesAtMost(copiesBefore);
        EXPECT_LE(removerCopies(), copiesBefore) << "the copy or its folder stays";
    }
    EXPECT_GT(seen, 0) << "the swapper never saw a copy: the race was not run";
    EXPECT_LT(failed, 4) << "no removal got through the race";
}

// The remover's copy that is running now (started with the copy's
// argument), opened to be suspended, resumed and waited for; null when
// there is none.
HANDLE openRemoverCopy(DWORD *id) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    HANDLE found = nullptr;
    for (BOOL more = Process32First(snapshot, &entry); more && found == nullptr; more = Process32Next(snapshot, &entry))
        if (e2e::commandLineOf(entry.th32ProcessID).find(REMOVE_REMOVER_ARGUMENT) != std::string::npos) {
            found = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
            *id = entry.th32ProcessID;
        }
    CloseHandle(snapshot);
    return found;
}

// Suspends or resumes every thread of the process.
void suspendProcess(DWORD id, bool suspend) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != id)
            continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (suspend)
            SuspendThread(thread);
        else
            ResumeThread(thread);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
}

// A package run while an earlier removal's copy still waits to delete the
// remover (its runs have ended; the copy is held suspended, so that the
// window stays open) finds the file claimed and ends 1618, writing
// nothing; the copy then finishes the removal, and the package, run again,
// installs a remover that stays. Never an entry whose remover is gone.
TEST_F(Removal, APackageRunWhileTheRemoversCopyWaitsEnds1618AndKeepsItsRemover) {
    const Bytes package = e2e::packageBytes("SCR", "Removal Saver", payload);
    ASSERT_EQ(install(package), 0u);
    const std::string remover = programOf(entryValue("Removal Saver.scr", "UninstallString"));
    uidriver::Process removal = runEntry("UninstallString");
    HWND question = uidriver::waitForDialog(removal, TIMEOUT);
    ASSERT_NE(question, nullptr);
    uidriver::pressButton(question, IDYES);
    // The user's run says that the saver was removed; the copy, started by
    // its write step, waits for it.
    HWND told = uidriver::waitForNextDialog(removal, question, TIMEOUT);
    ASSERT_NE(told, nullptr);
    DWORD copyId = 0;
    HANDLE copy = openRemoverCopy(&copyId);
    ASSERT_NE(copy, nullptr) << "no copy waits for the removal's runs";
    suspendProcess(copyId, true);
    uidriver::pressButton(told, IDOK);
    EXPECT_EQ(uidriver::waitForExit(removal, TIMEOUT), 0u);
    EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayName"), "<no entry>");

    const std::string setup = folder + "\\Quiet Setup.exe";
    e2e::writeBytes(setup, package);
    uidriver::Process quiet = uidriver::startProgram(setup, "\"" + setup + "\" /S", folder);
    DWORD status = uidriver::waitForExit(quiet, TIMEOUT);
    suspendProcess(copyId, false);
    EXPECT_EQ(WaitForSingleObject(copy, TIMEOUT), WAIT_OBJECT_0) << "the copy did not end";
    CloseHandle(copy);
    EXPECT_EQ(status, 1618u) << "the package ran while the removal was not finished";
    if (entryValue("Removal Saver.scr", "DisplayName") != "<no entry>")
        EXPECT_TRUE(e2e::exists(remover)) << "the entry names a remover that the copy deleted";

    uidriver::Process again = uidriver::startProgram(setup, "\"" + setup + "\" /S", folder);
    EXPECT_EQ(uidriver::waitForExit(again, TIMEOUT), 0u);
    EXPECT_EQ(programOf(entryValue("Removal Saver.scr", "UninstallString")), remover);
    EXPECT_TRUE(e2e::exists(remover));
    EXPECT_TRUE(e2e::exists(saver));
    e2e::removeFile(setup);
}

// The system's words for why nothing can be made in a temporary folder
// that is not there: the naming of a file in it, or else the folder's
// creation, fails with them.
std::string missingFolderReason() {
    const char missing[] = "C:\\no such folder\\";
    char name[MAX_PATH];
    DWORD code = GetTempFileNameA(missing, "ssr", 1, name) == 0 || !CreateDirectoryA(name, nullptr) ? GetLastError()
                                                                                                    : ERROR_SUCCESS;
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

// Points the temporary folder of the programs this test starts at a
// folder that is not there, while it lives.
class NoTemporaryFolder {
public:
    explicit NoTemporaryFolder(const std::string &missing) {
        for (int i = 0; i < 2; ++i) {
            GetEnvironmentVariableA(NAMES[i], saved_[i], MAX_PATH);
            SetEnvironmentVariableA(NAMES[i], missing.c_str());
        }
    }
    ~NoTemporaryFolder() {
        for (int i = 0; i < 2; ++i)
            SetEnvironmentVariableA(NAMES[i], saved_[i]);
    }

private:
    static constexpr const char *NAMES[2] = {"TMP", "TEMP"};
    char saved_[2][MAX_PATH] = {};
};

// A removal that cannot finish keeps what Settings needs to finish it
// later: with no temporary folder for the remover's copy it stops before
// anything goes, in the removal's words; with an entry that cannot be
// removed (a key that holds a subkey) the saver goes, but the copy, once
// the removal's run has ended, keeps the remover that the entry names.
// Unattended, both end 1603; then, with the cause gone, the remover run
// again finishes and leaves nothing.
TEST_F(Removal, ARemovalThatCannotFinishKeepsTheEntryAndItsRemover) {
    const std::string key = std::string(ENTRIES) + "Removal Saver.scr";
    struct Case {
        const char *what;
        bool noTemporaryFolder;
        bool saverLeft;
    } cases[] = {
        {"no temporary folder", true, true},
        {"an entry that cannot be removed", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(install(e2e::packageBytes("SCR", "Removal Saver", payload)), 0u);
        const std::string remover = programOf(entryValue("Removal Saver.scr", "UninstallString"));
        int copiesBefore = removerCopies();
        {
            std::unique_ptr<NoTemporaryFolder> noFolder;
            if (c.noTemporaryFolder) {
                noFolder.reset(new NoTemporaryFolder(folder + "\\no such folder"));
            } else {
                HKEY held = nullptr;
                ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (key + "\\held").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &held, nullptr),
                          ERROR_SUCCESS);
                RegCloseKey(held);
            }
            uidriver::Process quiet = runEntry("QuietUninstallString");
            EXPECT_EQ(uidriver::waitForExit(quiet, TIMEOUT), 1603u);
            // Whatever copy was started has ended once its folder is gone.
            waitForCopiesAtMost(copiesBefore);
            EXPECT_EQ(e2e::exists(saver), c.saverLeft);
            EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayName"), "Removal Saver");
            EXPECT_TRUE(e2e::exists(remover)) << "the entry names a remover that is gone";
            if (c.noTemporaryFolder && e2e::exists(remover)) {
                // Interactively, the box names the remover and stops the
                // removal, under the removal's caption; Cancel keeps it all.
                uidriver::Process asked;
                HWND box = boxOfTheRemovalAskedBy(&asked);
                ASSERT_NE(box, nullptr);
                std::string text = uidriver::messageBoxText(box);
                EXPECT_NE(text.find(remover + "\ncould not be removed:\n" + missingFolderReason()), std::string::npos)
                    << text;
                EXPECT_NE(text.find("Cancel to stop the removal."), std::string::npos) << text;
                EXPECT_EQ(uidriver::windowText(box), REMOVAL_CAPTION);
                uidriver::pressButton(box, IDCANCEL);
                EXPECT_EQ(uidriver::waitForExit(asked, TIMEOUT), 1u);
                EXPECT_TRUE(e2e::exists(saver));
                EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayName"), "Removal Saver");
            }
        }
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (key + "\\held").c_str());
        uidriver::Process again = runEntry("QuietUninstallString");
        EXPECT_EQ(uidriver::waitForExit(again, TIMEOUT), 0u);
        EXPECT_FALSE(e2e::exists(saver));
        EXPECT_EQ(entryValue("Removal Saver.scr", "DisplayName"), "<no entry>");
        EXPECT_TRUE(goneWithin(remover.substr(0, remover.rfind('\\')), 10000)) << "the remover's folder stays";
    }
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
