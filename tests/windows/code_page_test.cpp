// Folders and names in any script, end to end, under the system code pages
// that CTest gives Wine through LC_ALL: a Western one (1252) and a Russian
// one (1251). This test program has no UTF-8 setting of its own, so it
// reaches such names through the wide calls only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/ui_driver.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 15000;
constexpr int ITEM_NAME = 1018;
constexpr size_t RECORD_SIZE = 772;

std::wstring wide(const std::string &utf8) {
    std::wstring text(utf8.size() + 1, L'\0');
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, text.data(),
                                     static_cast<int>(text.size()));
    EXPECT_GT(length, 0) << "not UTF-8: " << utf8;
    text.resize(length > 0 ? length - 1 : 0);
    return text;
}

// The text in that code page, every character exactly.
std::string inCodePage(const std::string &utf8, UINT codePage) {
    std::wstring text = wide(utf8);
    char bytes[1024];
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, bytes, sizeof bytes, nullptr,
                                     &usedDefault);
    EXPECT_TRUE(length > 0 && !usedDefault) << utf8 << " is not in code page " << codePage;
    return length > 0 ? std::string(bytes, length - 1) : std::string();
}

void writeFile(const std::wstring &path, const Bytes &bytes) {
    // Wine lets go of a program's image a moment after the process ended.
    for (int attempt = 0; attempt < 100; ++attempt) {
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
            ASSERT_TRUE(ok && written == bytes.size());
            return;
        }
        Sleep(50);
    }
    ADD_FAILURE() << "cannot write a file";
}

// The file's bytes; `found` says whether it could be opened.
Bytes readFile(const std::wstring &path, bool *found = nullptr) {
    Bytes bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (found != nullptr)
        *found = file != INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    unsigned char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    return bytes;
}

bool exists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeFile(const std::wstring &path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// The one entry of the folder whose name matches `name` case-insensitively,
// as the folder spells it; empty when there is none.
std::wstring spelledAs(const std::wstring &folder, const std::wstring &name) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + name).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return std::wstring();
    FindClose(search);
    return found.cFileName;
}

// Starts the package as Explorer does: its path in double quotes, in its
// own folder.
uidriver::Process startAsExplorer(const std::wstring &folder, const std::wstring &package) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::wstring line = L"\"" + folder + L"\\" + package + L"\"";
    uidriver::Process process;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &info)) {
        process.startError = GetLastError();
        return process;
    }
    CloseHandle(info.hThread);
    process.handle = info.hProcess;
    process.id = info.dwProcessId;
    return process;
}

// The control's text as the installer's window holds it, in UTF-16.
std::wstring itemTextW(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    wchar_t text[512] = L"";
    int length = item == nullptr ? 0 : GetWindowTextW(item, text, 512);
    return std::wstring(text, length);
}

const std::wstring WINDOWS = L"C:\\windows";
const char NOT_IN_CODE_PAGE[] =
    "This package's name has characters that this computer's language for non-Unicode programs cannot show.";

class CodePages : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("code-page");
        // The recorder stands in for rundll32.exe and for the saver.
        launcher = e2e::windowsDirectory() + "\\rundll32.exe";
        e2e::writeBytes(launcher, e2e::recorderBytes());
        payload = e2e::recorderBytes();
        const char marker[] = "-- appended payload bytes --";
        payload.insert(payload.end(), marker, marker + sizeof marker - 1);
    }
    void TearDown() override {
        e2e::removeFile(launcher);
        for (const std::wstring &path : cleanUp)
            removeFile(path);
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            RemoveDirectoryW(it->c_str());
    }
    void makeFolder(const std::wstring &path) {
        CreateDirectoryW(path.c_str(), nullptr);
        ASSERT_TRUE(exists(path));
        folders.push_back(path);
    }
    // Writes a package into `where` (a new work folder when empty) and starts
    // it, its started programs logged.
    uidriver::Process startPackage(const char *tag, const std::string &name, std::wstring where = L"",
                                   const Bytes &installer = e2e::installerBytes()) {
        if (where.empty())
            where = wide(folder);
        std::wstring package = where + L"\\Setup.exe";
        writeFile(package, packager::buildPackage(installer, tag, name, payload));
        cleanUp.push_back(package);
        log = e2e::startRecording(folder);
        return startAsExplorer(where, L"Setup.exe");
    }
    // Waits for "INSTALL", gives the name it shows, presses "&Install" and
    // gives the exit status.
    DWORD install(const uidriver::Process &process, std::wstring *shown) {
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        EXPECT_NE(dialog, nullptr) << "no dialog";
        if (dialog == nullptr)
            return 1000;
        *shown = itemTextW(dialog, ITEM_NAME);
        uidriver::pressButton(dialog, IDOK);
        return uidriver::waitForExit(process, TIMEOUT);
    }

    std::string folder, launcher, log;
    Bytes payload;
    std::vector<std::wstring> cleanUp, folders;
};

class WesternSystem : public CodePages {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1252u) << "the test needs LC_ALL=en_US.UTF-8 for Wine";
        CodePages::SetUp();
    }
};

// The command line names the package in the process's code page: these
// folders would be question marks in 1252.
TEST_F(WesternSystem, PackagesRunFromFoldersInAnyScriptInstall) {
    for (const char *name : {u8"Загрузки", u8"ダウンロード", u8"Downloads \U0001F30A"}) {
        SCOPED_TRACE(name);
        std::wstring where = L"C:\\" + wide(name);
        makeFolder(where);
        std::wstring target = WINDOWS + L"\\From A Folder.scr";
        removeFile(target);
        cleanUp.push_back(target);
        std::wstring shown;
        EXPECT_EQ(install(startPackage("SCR", "From A Folder", where), &shown), 0u);
        EXPECT_EQ(shown, L"From A Folder");
        EXPECT_EQ(readFile(target), payload);
        auto started = e2e::waitForRecorded(log, 2, 10000);
        EXPECT_EQ(started.size(), 2u) << "the control panel request and the saver";
        EXPECT_TRUE(std::any_of(started.begin(), started.end(), [](const e2e::Started &s) {
            return s.program == "C:\\windows\\From A Folder.scr";
        })) << "the saver is started";
    }
}

// The dialog shows each name exactly, and the installed file has exactly
// that name. In a process of code page 1252 neither could hold these
// characters: both show that the installer's own code page is UTF-8.
TEST_F(WesternSystem, NamesInAnyScriptAreShownAndInstalledExactly) {
    for (const char *name :
         {u8"Ночное небо", u8"Νυχτερινός ουρανός", u8"夜空のスクリーンセーバー", u8"Ocean \U0001F30A Waves"}) {
        SCOPED_TRACE(name);
        std::wstring fileName = wide(name) + L".scr";
        removeFile(WINDOWS + L"\\" + fileName);
        cleanUp.push_back(WINDOWS + L"\\" + fileName);
        std::wstring shown;
        EXPECT_EQ(install(startPackage("SCR", name), &shown), 0u);
        EXPECT_EQ(shown, wide(name));
        EXPECT_EQ(spelledAs(WINDOWS, fileName), fileName);
        EXPECT_EQ(readFile(WINDOWS + L"\\" + fileName), payload);
        EXPECT_EQ(e2e::waitForRecorded(log, 2, 10000).size(), 2u) << "the control panel request and the saver";
    }
}

// The installer as Windows before 10 version 1903 runs it: its manifest's
// UTF-8 setting is ignored there, so it is made a comment of the same
// length here.
Bytes installerWithoutUtf8Setting() {
    Bytes installer = e2e::installerBytes();
    std::string text(installer.begin(), installer.end());
    const std::string endTag = "</activeCodePage>";
    size_t start = text.find("<activeCodePage");
    size_t end = text.find(endTag);
    EXPECT_TRUE(start != std::string::npos && end != std::string::npos && start < end);
    if (start == std::string::npos || end == std::string::npos || start >= end)
        return installer;
    end += endTag.size();
    std::string comment = "<!--" + std::string(end - start - 7, ' ') + "-->";
    std::copy(comment.begin(), comment.end(), installer.begin() + static_cast<std::ptrdiff_t>(start));
    return installer;
}

// There the name is used in the system's code page: shown and installed
// exactly when 1252 holds it, refused before "INSTALL" when it does not.
TEST_F(WesternSystem, WithoutTheUtf8SettingTheNameIsUsedInTheSystemsCodePage) {
    Bytes installer = installerWithoutUtf8Setting();
    const struct {
        const char *name;
        bool held;
    } cases[] = {{u8"Nächtliche Strömung", true}, {u8"Ночное небо", false}, {u8"夜空", false}};
    for (const auto &[name, held] : cases) {
        SCOPED_TRACE(name);
        std::wstring target = WINDOWS + L"\\" + wide(name) + L".scr";
        removeFile(target);
        cleanUp.push_back(target);
        uidriver::Process process = startPackage("SCR", name, L"", installer);
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        ASSERT_NE(dialog, nullptr);
        if (held) {
            EXPECT_EQ(itemTextW(dialog, ITEM_NAME), wide(name));
            uidriver::pressButton(dialog, IDOK);
            EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
            EXPECT_EQ(spelledAs(WINDOWS, wide(name) + L".scr"), wide(name) + L".scr");
            EXPECT_EQ(readFile(target), payload);
            continue;
        }
        EXPECT_FALSE(uidriver::hasItem(dialog, ITEM_NAME)) << "\"INSTALL\" must not be shown";
        EXPECT_EQ(uidriver::messageBoxText(dialog), NOT_IN_CODE_PAGE);
        uidriver::pressButton(dialog, IDOK);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
        EXPECT_FALSE(exists(target));
        Sleep(300);
        EXPECT_TRUE(e2e::recorded(log).empty()) << "nothing is started";
    }
}

// A Russian system: the player wrote its record in 1251, and reads it so.
class RussianSystem : public CodePages {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1251u) << "the test needs LC_ALL=ru_RU.UTF-8 for Wine";
        CodePages::SetUp();
        makeFolder(L"C:\\" + wide(u8"Программы"));
        playerFolder = u8"C:\\Программы\\Плеер\\";
        makeFolder(wide(playerFolder.substr(0, playerFolder.size() - 1)));
        host = wide(playerFolder) + L"y7 screen savers.scr";
        writeFile(host, e2e::recorderBytes());
        cleanUp.push_back(host);
        recordFile = e2e::windowsDirectory() + "\\KORVEL.ini";
        record = Bytes(RECORD_SIZE);
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<unsigned char>(0x41 + i % 26);
        std::string directory = inCodePage(playerFolder, 1251);
        std::memcpy(record.data() + 255, directory.c_str(), directory.size() + 1);
        e2e::writeBytes(recordFile, record);
    }
    void TearDown() override {
        e2e::removeFile(recordFile);
        CodePages::TearDown();
    }
    std::string playerFolder, recordFile;
    std::wstring host;
    Bytes record;
};

TEST_F(RussianSystem, TheModuleGoesIntoTheRecordsFolderAndItsPathIsRecordedIn1251) {
    std::string name = u8"Звёздное небо";
    std::wstring module = wide(playerFolder + name) + L".ss";
    cleanUp.push_back(module);
    std::wstring shown;
    EXPECT_EQ(install(startPackage("MOD", name), &shown), 0u);
    EXPECT_EQ(shown, wide(name));
    EXPECT_EQ(spelledAs(wide(playerFolder.substr(0, playerFolder.size() - 1)), wide(name) + L".ss"),
              wide(name) + L".ss");
    EXPECT_EQ(readFile(module), payload);
    Bytes expected = record;
    std::string path = inCodePage(playerFolder + name + ".ss", 1251);
    std::memcpy(expected.data() + 510, path.c_str(), path.size() + 1);
    EXPECT_EQ(e2e::readBytes(recordFile), expected) << "only the module path, in 1251";
    auto started = e2e::waitForRecorded(log, 1, 10000);
    ASSERT_EQ(started.size(), 1u) << "the player's host is started";
    EXPECT_EQ(started[0].program, inCodePage(playerFolder, 1251) + "y7 screen savers.scr");
}

// 1251 has no Japanese: the record could not hold the module's path, so the
// package is refused before "INSTALL" and nothing changes.
TEST_F(RussianSystem, AModuleNameThatTheRecordCannotHoldIsRefusedBeforeInstall) {
    std::string name = u8"夜空";
    std::wstring module = wide(playerFolder + name) + L".ss";
    cleanUp.push_back(module);
    uidriver::Process process = startPackage("MOD", name);
    HWND box = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(uidriver::hasItem(box, ITEM_NAME)) << "\"INSTALL\" must not be shown";
    EXPECT_EQ(uidriver::messageBoxText(box), NOT_IN_CODE_PAGE);
    uidriver::pressButton(box, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    EXPECT_EQ(e2e::readBytes(recordFile), record) << "the record is untouched";
    EXPECT_FALSE(exists(module));
    Sleep(300);
    EXPECT_TRUE(e2e::recorded(log).empty()) << "nothing is started";
}

} // namespace
