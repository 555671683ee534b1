// The file, path and process services, where they run: under Windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/windows/e2e_support.h"
#include "core/uninstall_entry.h"
#include "system/code_page.h"
#include "system/current_process.h"
#include "system/package_file.h"
#include "system/services.h"
#include "tests/tools/ui_driver.h"

namespace {

using e2e::Bytes;

std::string selfPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

Bytes bytesOf(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

// The folder of an installed file's remover, and its one run's claim:
// every name of one file gives the same, as the file system compares names
// without case, letters beyond ASCII too. An ASCII name's folder is pinned:
// installed entries name their removers by it.
TEST(InstalledFileFolderName, IsOneForEveryNameOfTheFile) {
    const struct {
        const char *fileName;
        const char *folder;
    } pinned[] = {
        {"Ocean Waves.scr", "B9F08689"},
        {"OCEAN waves.SCR", "B9F08689"},
        {"Night Sky.ss", "72AE82F5"},
    };
    for (const auto &c : pinned) {
        char folder[9] = "--------";
        installedFileFolderName(c.fileName, folder);
        EXPECT_STREQ(folder, c.folder) << c.fileName;
    }
    // The names in this process's code page, as the installer has them.
    std::vector<std::string> names;
    for (const wchar_t *name : {L"\u00C4rger.scr", L"\u00E4rger.scr", L"\u00C4RGER.SCR", L"\u00E4RGER.scr"}) {
        char text[64];
        BOOL lost = FALSE;
        ASSERT_GT(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, text, sizeof text, nullptr,
                                      GetACP() == CP_UTF8 ? nullptr : &lost),
                  0);
        if (lost)
            GTEST_SKIP() << "code page " << GetACP() << " has no \u00C4";
        names.push_back(text);
    }
    char first[9];
    installedFileFolderName(names[0].c_str(), first);
    char asWritten[9];
    removerFolderName(names[0].c_str(), asWritten);
    EXPECT_STREQ(first, asWritten) << "a name in upper case keeps its folder";
    for (const std::string &name : names) {
        char folder[9];
        installedFileFolderName(name.c_str(), folder);
        EXPECT_STREQ(folder, first) << name;
    }
}

TEST(WindowsPath, IsTheWindowsFolderABackslashAndTheName) {
    char path[COMPOSED_SIZE];
    ASSERT_TRUE(windowsPath("rundll32.exe", path));
    EXPECT_STREQ(path, "C:\\windows\\rundll32.exe");
    // "C:\windows\" takes 11 of the 254 characters.
    EXPECT_TRUE(windowsPath(std::string(243, 'n').c_str(), path)) << "exact fit";
    EXPECT_EQ(std::string(path), "C:\\windows\\" + std::string(243, 'n'));
    EXPECT_FALSE(windowsPath(std::string(244, 'n').c_str(), path)) << "one over";
}

TEST(SystemPath, IsTheSystemFolderABackslashAndTheName) {
    char path[COMPOSED_SIZE];
    ASSERT_TRUE(systemPath("rundll32.exe", path));
    EXPECT_STREQ(path, "C:\\windows\\system32\\rundll32.exe");
    // "C:\windows\system32\" takes 20 of the 254 characters.
    EXPECT_TRUE(systemPath(std::string(234, 'n').c_str(), path)) << "exact fit";
    EXPECT_FALSE(systemPath(std::string(235, 'n').c_str(), path)) << "one over";
}

TEST(FileExists, FilesAndFoldersButNoWildcards) {
    std::string folder = e2e::workFolder("file-exists");
    std::string file = folder + "\\present.txt";
    e2e::writeBytes(file, bytesOf("x"));
    EXPECT_TRUE(fileExists(file.c_str()));
    EXPECT_TRUE(fileExists(folder.c_str())) << "a folder exists too";
    EXPECT_FALSE(fileExists((folder + "\\absent.txt").c_str()));
    EXPECT_FALSE(fileExists((folder + "\\*.txt").c_str())) << "a wildcard matches nothing";
    EXPECT_FALSE(fileExists((folder + "\\present.tx?").c_str()));
    EXPECT_FALSE(fileExists((folder + "\\").c_str())) << "a folder with a trailing backslash";
    EXPECT_TRUE(fileExists("C:\\")) << "a drive's root with its backslash";
}

// A file of the asked length comes whole, through one open; one of another
// length, or a folder, is no such file (0, for the player's record: no
// player); one that cannot be opened gives the open's code.
TEST(ReadFileOfLength, GivesTheWholeFileOfThatLengthOrNothing) {
    std::string folder = e2e::workFolder("read-of-length");
    Bytes contents(100000);
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<unsigned char>(i * 31 + 7);
    contents[10] = '\r';
    contents[11] = '\n'; // binary: no line-end translation
    e2e::writeBytes(folder + "\\data.bin", contents);
    uint32_t error = 5;
    unsigned char *buffer = readFileOfLength((folder + "\\data.bin").c_str(), 100000, &error);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(Bytes(buffer, buffer + contents.size()), contents);

    e2e::writeBytes(folder + "\\empty.bin", {});
    EXPECT_NE(readFileOfLength((folder + "\\empty.bin").c_str(), 0, &error), nullptr) << "an empty file of length 0";
    EXPECT_EQ(error, 0u);

    const struct {
        const char *what;
        std::string path;
        uint32_t length;
        uint32_t error;
    } refused[] = {
        {"one byte short", folder + "\\data.bin", 100001, 0},
        {"one byte over", folder + "\\data.bin", 99999, 0},
        {"an empty file", folder + "\\empty.bin", 1, 0},
        {"a folder is no file", folder, 0, 0},
        {"a file not there", folder + "\\absent.bin", 0, ERROR_FILE_NOT_FOUND},
        {"a folder not there", folder + "\\absent\\data.bin", 0, ERROR_PATH_NOT_FOUND},
    };
    for (const auto &c : refused) {
        error = 12345;
        EXPECT_EQ(readFileOfLength(c.path.c_str(), c.length, &error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// A file that another program holds without sharing its reading cannot be
// opened: its code comes back, for the Retry box.
TEST(ReadFileOfLength, GivesTheCodeOfAFileThatCannotBeOpened) {
    std::string path = e2e::workFolder("read-of-length-held") + "\\held.bin";
    e2e::writeBytes(path, bytesOf("1234567"));
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    uint32_t error = 0;
    EXPECT_EQ(readFileOfLength(path.c_str(), 7, &error), nullptr);
    EXPECT_EQ(error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    EXPECT_NE(readFileOfLength(path.c_str(), 7, &error), nullptr) << "once let go of";
}

TEST(WriteWholeFile, LeavesExactlyTheNewBytes) {
    std::string folder = e2e::workFolder("write-whole");
    std::string target = folder + "\\target.scr";
    e2e::writeBytes(target, Bytes(5000, 'o'));
    Bytes fresh = bytesOf("new\r\ncontents");
    uint32_t error = 0;
    ASSERT_TRUE(writeWholeFile(target.c_str(), fresh.data(), static_cast<uint32_t>(fresh.size()), &error));
    EXPECT_EQ(e2e::readBytes(target), fresh) << "an existing, longer file is replaced whole";

    ASSERT_TRUE(writeWholeFile(target.c_str(), "", 0, &error));
    EXPECT_TRUE(e2e::exists(target));
    EXPECT_EQ(e2e::readBytes(target).size(), 0u) << "a count of 0 leaves an empty file";

    std::string created = folder + "\\created.bin";
    ASSERT_TRUE(writeWholeFile(created.c_str(), "abc", 3, &error));
    DWORD attributes = GetFileAttributesA(created.c_str());
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u) << "a new file is writable";
    EXPECT_EQ(e2e::snapshot(folder).size(), 2u) << "only the two files: no temporary file left";
}

// Read-only and hidden targets are replaced like any other (Windows refuses
// a plain rename over a read-only file), and the new file gets the old
// one's attributes once it is in place; no temporary file stays.
TEST(WriteWholeFile, ReadOnlyAndHiddenTargetsAreReplacedAndKeepTheirAttributes) {
    const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN};
    for (DWORD attributes : cases) {
        SCOPED_TRACE(attributes);
        std::string folder = e2e::workFolder("write-attributes");
        std::string target = folder + "\\kept.scr";
        e2e::writeBytes(target, bytesOf("old"));
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), attributes));
        uint32_t error = 0;
        ASSERT_TRUE(writeWholeFile(target.c_str(), "new", 3, &error)) << error;
        EXPECT_EQ(e2e::readBytes(target), bytesOf("new"));
        DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
        EXPECT_EQ(GetFileAttributesA(target.c_str()) & kept, attributes & kept);
        EXPECT_EQ(e2e::snapshot(folder).size(), 1u) << "no temporary file left";
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A read-only target that another program holds cannot be replaced: each
// attempt fails with the old file as it was, read-only still, and leaves no
// temporary file (before, each left one of the new file's size).
TEST(WriteWholeFile, AHeldReadOnlyTargetFailsEachTimeAndLeavesNothing) {
    std::string folder = e2e::workFolder("write-held-read-only");
    std::string target = folder + "\\held.scr";
    Bytes old = bytesOf("the old screen saver");
    e2e::writeBytes(target, old);
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    e2e::Snapshot before = e2e::snapshot(folder);
    Bytes fresh(100000, 'n');
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint32_t reason = 0;
        EXPECT_FALSE(writeWholeFile(target.c_str(), fresh.data(), static_cast<uint32_t>(fresh.size()), &reason));
        EXPECT_NE(reason, 0u);
        EXPECT_EQ(e2e::snapshot(folder), before) << "attempt " << attempt << " left a temporary file";
        EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "still read-only";
    }
    CloseHandle(held);
    EXPECT_EQ(e2e::readBytes(target), old);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WriteWholeFile, IntoAMissingFolderFailsAndLeavesNothing) {
    std::string folder = e2e::workFolder("write-missing");
    std::string target = folder + "\\absent\\target.scr";
    uint32_t error = 0;
    EXPECT_FALSE(writeWholeFile(target.c_str(), "abc", 3, &error));
    // The code of the call that failed: the temporary file's creation.
    EXPECT_TRUE(error == ERROR_DIRECTORY || error == ERROR_PATH_NOT_FOUND) << error;
    EXPECT_FALSE(e2e::exists(folder + "\\absent"));
    EXPECT_TRUE(e2e::snapshot(folder).empty());
}

// The temporary file goes into the target's folder: ".\\" for a bare file
// name, and its name ("ssi", eight digits, ".tmp") must fit MAX_PATH with
// the folder, or nothing is written (ERROR_FILENAME_EXCED_RANGE).
TEST(WriteWholeFile, TheTemporaryFileLiesInTheTargetsFolderWithinMaxPath) {
    std::string folder = e2e::workFolder("write-bare");
    char before[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    uint32_t error = 0;
    bool bare = writeWholeFile("bare.bin", "abc", 3, &error);
    SetCurrentDirectoryA(before);
    ASSERT_TRUE(bare) << error;
    EXPECT_EQ(e2e::readBytes(folder + "\\bare.bin"), bytesOf("abc"));
    EXPECT_EQ(e2e::snapshot(folder).size(), 1u) << "no temporary file left";

    // A folder path of n characters and its backslash, then the 15 of the
    // temporary name: 259 characters, the most that MAX_PATH holds, fit.
    std::string base = e2e::workFolder("write-long") + "\\";
    const struct {
        size_t folderLength;
        bool fits;
    } cases[] = {{243, true}, {244, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folderLength);
        std::string longFolder = base + std::string(c.folderLength - base.size(), 'f');
        ASSERT_EQ(longFolder.size(), c.folderLength);
        ASSERT_TRUE(CreateDirectoryA(longFolder.c_str(), nullptr)) << GetLastError();
        std::string target = longFolder + "\\t";
        error = 0;
        EXPECT_EQ(writeWholeFile(target.c_str(), "abc", 3, &error), c.fits) << error;
        if (c.fits)
            EXPECT_EQ(e2e::readBytes(target), bytesOf("abc"));
        else
            EXPECT_EQ(error, static_cast<uint32_t>(ERROR_FILENAME_EXCED_RANGE));
        EXPECT_EQ(e2e::snapshot(longFolder).size(), c.fits ? 1u : 0u) << "no temporary file left";
    }
}

TEST(WriteWholeFile, OverAFileHeldOpenWithoutSharingFailsAndKeepsIt) {
    std::string folder = e2e::workFolder("write-held");
    std::string target = folder + "\\held.scr";
    Bytes old = bytesOf("the old screen saver");
    e2e::writeBytes(target, old);
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    e2e::Snapshot before = e2e::snapshot(folder);
    uint32_t reason = 0;
    EXPECT_FALSE(writeWholeFile(target.c_str(), "new", 3, &reason));
    EXPECT_TRUE(reason == ERROR_SHARING_VIOLATION || reason == ERROR_ACCESS_DENIED) << reason;
    EXPECT_EQ(e2e::snapshot(folder), before) << "no temporary file left behind";
    CloseHandle(held);
    EXPECT_EQ(e2e::readBytes(target), old);
}

Bytes patterned(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 131 + i / 7919);
    return bytes;
}

TEST(PackageFile, OpensPlainFilesOnlyAndReadsExactlyOrNothing) {
    std::string folder = e2e::workFolder("package-file");
    EXPECT_FALSE(openPackageFile((folder + "\\absent.exe").c_str()));
    EXPECT_FALSE(openPackageFile(folder.c_str())) << "a folder is no package";
    Bytes contents = patterned(5000);
    e2e::writeBytes(folder + "\\setup.exe", contents);
    ASSERT_TRUE(openPackageFile((folder + "\\setup.exe").c_str()));
    EXPECT_EQ(packageFileLength(), 5000u);
    unsigned char buffer[10];
    ASSERT_TRUE(readPackageFile(4990, buffer, 10));
    EXPECT_EQ(Bytes(buffer, buffer + 10), Bytes(contents.end() - 10, contents.end()));
    EXPECT_FALSE(readPackageFile(4991, buffer, 10)) << "the file ends first";
    EXPECT_FALSE(readPackageFile(6000, buffer, 1));
}

// What a copy told its progress callback: the bytes done, each time.
static std::vector<uint64_t> progressTold;
static bool tellProgress(uint64_t done, uint64_t) {
    progressTold.push_back(done);
    return true;
}

// A callback that stops the copy once a chunk is done, as Cancel does.
static bool stopAfterFirstChunk(uint64_t done, uint64_t) {
    return done == 0;
}

TEST(WriteFileFromPackage, CopiesTheSpanExactlyAcrossChunks) {
    std::string folder = e2e::workFolder("copy-span");
    // Three and a half copy chunks, from an odd offset.
    Bytes contents = patterned((7u << 19) + 1000);
    e2e::writeBytes(folder + "\\setup.exe", contents);
    ASSERT_TRUE(openPackageFile((folder + "\\setup.exe").c_str()));
    std::string target = folder + "\\Ocean Waves.scr";
    e2e::writeBytes(target, Bytes(10, 'o'));
    uint32_t error = 0;
    progressTold.clear();
    ASSERT_EQ(writeFileFromPackage(target.c_str(), 1000, contents.size() - 1000, nullptr, tellProgress, &error),
              PayloadCopy::Written)
        << error;
    EXPECT_TRUE(e2e::readBytes(target) == Bytes(contents.begin() + 1000, contents.end()));
    // The callback hears the start, each chunk and the end, in order.
    ASSERT_GE(progressTold.size(), 5u);
    EXPECT_EQ(progressTold.front(), 0u);
    EXPECT_EQ(progressTold.back(), contents.size() - 1000);
    EXPECT_TRUE(std::is_sorted(progressTold.begin(), progressTold.end()));
    ASSERT_EQ(writeFileFromPackage(target.c_str(), contents.size(), 0, nullptr, tellProgress, &error),
              PayloadCopy::Written)
        << error;
    EXPECT_TRUE(e2e::readBytes(target).empty()) << "an empty payload leaves an empty file";
    EXPECT_EQ(e2e::snapshot(folder).size(), 2u) << "no temporary file left";
}

// A copy that does not end as Written keeps the old file as it was and
// leaves no temporary file: one whose package ends early (a failed write),
// and one whose callback says stop after the first chunk (Cancel).
TEST(WriteFileFromPackage, ACopyThatFailsOrIsStoppedKeepsTheOldFile) {
    struct Case {
        const char *what;
        ProgressFunction progressed;
        PayloadCopy end;
        uint32_t error;
    } cases[] = {
        {"ends-early", tellProgress, PayloadCopy::Failed, ERROR_HANDLE_EOF},
        {"stopped", stopAfterFirstChunk, PayloadCopy::Stopped, ERROR_CANCELLED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = e2e::workFolder(std::string("copy-") + c.what);
        e2e::writeBytes(folder + "\\setup.exe", patterned(3u << 20));
        ASSERT_TRUE(openPackageFile((folder + "\\setup.exe").c_str()));
        std::string target = folder + "\\Ocean Waves.scr";
        Bytes old = bytesOf("the old screen saver");
        e2e::writeBytes(target, old);
        e2e::Snapshot before = e2e::snapshot(folder);
        uint32_t error = 0;
        EXPECT_EQ(writeFileFromPackage(target.c_str(), 1000, 3u << 20, nullptr, c.progressed, &error), c.end);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(e2e::readBytes(target) == old);
        EXPECT_EQ(e2e::snapshot(folder), before) << "the old file as it was, no temporary file";
    }
}

// A file's DACL as SDDL text ("D:P(A;;FA;;;BA)..."), or "" when it cannot
// be read.
std::string daclOf(const std::string &path) {
    DWORD needed = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    char *text = nullptr;
    if (needed == 0 || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return "";
    std::string dacl(text);
    LocalFree(text);
    return dacl;
}

bool setDacl(const std::string &path, const std::string &sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}

// This process's user, as SDDL names it.
std::string userSid() {
    HANDLE token;
    unsigned char buffer[256];
    DWORD length = 0;
    char *text = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "";
    BOOL ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length) &&
              ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text);
    CloseHandle(token);
    std::string sid = ok ? text : "";
    LocalFree(text);
    return sid;
}

// A DACL set on the old file beforehand is the replacement's. Wine (without
// security in extended attributes, as built here) keeps of a DACL only what
// the Unix permission bits can say, and reads them back as a DACL: the
// cases it cannot tell from a new file's rules show nothing there and are
// said so; the others are checked.
TEST(WriteWholeFile, AReplacedFileKeepsItsDacl) {
    std::string folder = e2e::workFolder("write-dacl");
    std::string target = folder + "\\kept.scr";
    e2e::writeBytes(target, bytesOf("old"));
    const std::string fresh = daclOf(target);
    const std::string user = userSid();
    ASSERT_FALSE(fresh.empty());
    ASSERT_FALSE(user.empty());
    const struct {
        const char *what;
        std::string dacl;
    } cases[] = {
        {"the user and the system only", "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")"},
        {"everyone may change it", "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")(A;;FA;;;WD)"},
        {"protected, administrators, everyone reads", "D:P(A;;FA;;;BA)(A;;FR;;;WD)"},
    };
    int checked = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        e2e::writeBytes(target, bytesOf("old"));
        ASSERT_TRUE(setDacl(target, c.dacl));
        const std::string kept = daclOf(target); // what the system made of it
        if (kept == fresh) {
            std::printf("note: %s: \"%s\" reads back as a new file's DACL here; not shown\n", c.what, c.dacl.c_str());
            continue;
        }
        uint32_t error = 0;
        ASSERT_TRUE(writeWholeFile(target.c_str(), "new", 3, &error)) << error;
        EXPECT_EQ(e2e::readBytes(target), bytesOf("new"));
        EXPECT_EQ(daclOf(target), kept) << "the replacement did not take the old file's DACL";
        EXPECT_EQ(e2e::snapshot(folder).size(), 1u) << "no temporary file left";
        ++checked;
    }
    setDacl(target, fresh);
    if (checked == 0)
        GTEST_SKIP() << "this system keeps none of these DACLs apart from a new file's";
}

// With no old file, the new one gets what the folder gives any new file.
TEST(WriteWholeFile, ANewFileHasTheRulesOfAnyNewFileInItsFolder) {
    std::string folder = e2e::workFolder("write-new-dacl");
    std::string byHand = folder + "\\made by hand.bin";
    e2e::writeBytes(byHand, bytesOf("x"));
    std::string created = folder + "\\created.scr";
    uint32_t error = 0;
    ASSERT_TRUE(writeWholeFile(created.c_str(), "abc", 3, &error)) << error;
    EXPECT_FALSE(daclOf(created).empty());
    EXPECT_EQ(daclOf(created), daclOf(byHand));
}

TEST(ShellOpen, RunsTheProgramWithItsParameters) {
    std::string folder = e2e::workFolder("shell-open");
    std::string program = folder + "\\stand in.exe";
    e2e::writeBytes(program, e2e::recorderBytes());
    std::string log = e2e::startRecording(folder);
    shellOpen(program.c_str(), "desk.cpl,InstallScreenSaver C:\\windows\\a b.scr");
    auto started = e2e::waitForRecorded(log, 1, 10000);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, program);
    EXPECT_NE(started[0].commandLine.find(" desk.cpl,InstallScreenSaver C:\\windows\\a b.scr"), std::string::npos)
        << started[0].commandLine;
}

// replaceSelfWith runs in a child, as in the installer: this program started
// again with --replace-self PROGRAM ARGUMENTS...; the child ends with 0 when
// replaceSelfWith started the program and 77 when it gave -1.
uidriver::Process replaceSelfInChild(const std::string &program, const std::string &arguments) {
    return uidriver::start("\"" + selfPath() + "\" --replace-self \"" + program + "\" " + arguments, std::string());
}

TEST(ReplaceSelfWith, StartsTheProgramWithUnquotedArgumentsAndEnds) {
    std::string folder = e2e::workFolder("replace-self");
    std::string program = folder + "\\Ocean Waves.scr";
    e2e::writeBytes(program, e2e::recorderBytes());
    std::string log = e2e::startRecording(folder);

    EXPECT_EQ(uidriver::waitForExit(replaceSelfInChild(program, "path xxx xxx"), 15000), 0u);
    auto started = e2e::waitForRecorded(log, 1, 10000);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, program);
    EXPECT_EQ(started[0].commandLine, program + " xxx xxx") << "no quoting added";

    EXPECT_EQ(uidriver::waitForExit(replaceSelfInChild(program, ""), 15000), 0u);
    started = e2e::waitForRecorded(log, 2, 10000);
    ASSERT_EQ(started.size(), 2u);
    // The installer passes an empty command line; Wine, as some Windows
    // versions do, then hands the program its own quoted path instead.
    EXPECT_TRUE(started[1].commandLine.empty() || started[1].commandLine == "\"" + program + "\"")
        << started[1].commandLine;
}

TEST(ReplaceSelfWith, ReturnsMinusOneForAMissingProgramOrAFolder) {
    std::string folder = e2e::workFolder("replace-self-fails");
    EXPECT_EQ(uidriver::waitForExit(replaceSelfInChild(folder + "\\absent.scr", "path"), 15000), 77u);
    EXPECT_EQ(uidriver::waitForExit(replaceSelfInChild(folder, "path"), 15000), 77u);
}

// The handle the services use for their own process is the one the
// system gives, and serves where a real handle is asked for.
TEST(CurrentProcess, IsTheSystemsOwnPseudoHandle) {
    EXPECT_EQ(currentProcess(), GetCurrentProcess());
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(currentProcess(), currentProcess(), currentProcess(), &copy,
                                PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
    EXPECT_EQ(GetProcessId(copy), GetCurrentProcessId());
    CloseHandle(copy);
}

// Every Wine process holds a full administrator token: it is elevated, and
// its user can elevate, whichever way the token's type leads the checks.
TEST(Elevation, AnAdministratorsTokenIsElevatedAndCanElevate) {
    TokenRights rights = tokenRights();
    EXPECT_TRUE(rights.elevated);
    EXPECT_TRUE(rights.canElevate);
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--replace-self") == 0) {
        // The command line: the arguments joined by single spaces, where
        // "path" stands for the program's own path.
        std::string commandLine;
        for (int i = 3; i < argc; ++i)
            commandLine += (i > 3 ? " " : "") + std::string(std::strcmp(argv[i], "path") == 0 ? argv[2] : argv[i]);
        std::vector<char> writable(commandLine.begin(), commandLine.end());
        writable.push_back('\0');
        int result = replaceSelfWith(argv[2], writable.data());
        return result == 0 ? 0 : result == -1 ? 77 : 78;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
