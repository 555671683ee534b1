// saverpack.exe as a Windows user runs it: the command line arrives in
// UTF-16, the name is stored as UTF-8, exactly as given, installer.exe is
// found beside the program, the integrity record is written and inspected,
// and bad input leaves nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "core/crc32c.h"
#include "packager/package_format.h"

namespace {

using packager::Bytes;

// Turns the build's forward slashes into backslashes, which PLACEHOLDER_WARNING relies on when it
// looks for the last one. Widening char by char is right for ASCII alone: a byte above 0x7F would
// become another character.
std::wstring wide(const std::string &text) {
    std::wstring out;
    for (char c : text)
        out += static_cast<wchar_t>(c == '/' ? '\\' : c); // the paths are ASCII
    return out;
}

// Keeps the low byte of each character, so it suits the ASCII paths it is given here and not the
// display names, whose UTF-8 the tests write out by hand.
std::string narrow(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c);
    return out;
}

// Has to stand above PLACEHOLDER_WARNING, which is built from it: globals of one file are
// initialised from top to bottom.
const std::wstring SAVERPACK = wide(SAVERPACK_EXE);

// The + 1 keeps the backslash, so the folder and "installer.exe" join into the full path. The
// tests expect this text in front of the success line of mod with the built installer, while scr
// with the same installer prints no such warning.
const std::string PLACEHOLDER_WARNING =
    "saverpack: warning: the installer '" + narrow(SAVERPACK).substr(0, narrow(SAVERPACK).rfind('\\') + 1) +
    "installer.exe' sends users without the player to the placeholder download page "
    "http://www.example.com/DownloadSCR.htm; build one with your page (cmake --preset windows "
    "-DDOWNLOAD_PAGE_URL=http://your.site/DownloadSCR.htm && cmake --build --preset windows --target installer) "
    "and give it with --installer\r\n";

// Returns a folder without files, whether or not an earlier run left some. The root is created
// first because CreateDirectoryW makes one level at a time; its failure on a folder that exists is
// ignored on purpose. Subfolders stay, since DeleteFileW does not remove directories, and a test
// that makes them has to clear them itself.
std::wstring freshFolder(const wchar_t *name) {
    std::wstring folder = wide(TEST_WORK_ROOT) + L"\\" + name;
    CreateDirectoryW(wide(TEST_WORK_ROOT).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // FindFirstFileW has already delivered the first entry, hence do-while. The entries "."
        // and ".." come along too, and deleting them simply fails.
        do
            DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return folder;
}

// Files and subfolders alike, as a set, so the order in which the file system lists them does not
// matter. A folder that cannot be listed looks like an empty one.
std::set<std::wstring> entries(const std::wstring &folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..")
            names.insert(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The status starts as a value saverpack is not expected to return, so a process that could not be
// started is not taken for a success.
struct RunResult {
    DWORD status = 0xFFFFFFFF;
    // Holds standard output as well, because runSaverpack gives both streams the same file.
    std::string err;
};

// Runs saverpack.exe in `folder` with its standard error in a file beside
// the folder, and waits for the process (not for the file's end: wine's
// helpers may hold inherited handles).
RunResult runSaverpack(const std::wstring &arguments, const std::wstring &folder) {
    // The arguments go onto the command line as they are, so quoting is the caller's part. The
    // folder becomes the current one, which is why the tests can give bare file names such as
    // payload.scr.
    RunResult run;
    // Outside the folder, so that entries(folder) shows what saverpack left there and not this
    // log.
    std::wstring errPath = folder + L".stderr";
    // The TRUE makes the file handle inheritable. CreateProcessW below must also be told to
    // inherit handles, and without either the child could not write to the file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(err, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = err;
    startup.hStdError = err;
    // The quoted path becomes argv[0]. The string must be a variable of its own because
    // CreateProcessW may write into the buffer that it is given.
    std::wstring commandLine = L"\"" + SAVERPACK + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(SAVERPACK.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.c_str(), &startup, &process);
    // Closes the test's own handle; the child holds its inherited one. It is closed before the
    // early return too, so a failed start does not leave the file open.
    CloseHandle(err);
    EXPECT_TRUE(started) << "cannot start " << narrow(SAVERPACK);
    if (!started)
        return run;
    // After a minute the expectation fails but the function goes on, and the status read next is
    // then 259, STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Bytes text;
    // The result is not checked: a log that cannot be read gives an empty text, which the callers'
    // comparisons then show.
    packager::readFile(narrow(errPath), &text);
    run.err.assign(text.begin(), text.end());
    return run;
}

// Patterned bytes that pass for an x64 Windows program: "MZ", e_lfanew
// 0x40, "PE\0\0" there and a file header that is no DLL's, as a screen
// saver's payload must be.
Bytes programBytes(std::size_t size) {
    // The size must be at least 88, since the header bytes below reach up to 0x57; the smallest
    // size used here is 3000. The pattern 7, 20, 33 and so on repeats after 256 bytes, so a
    // shifted or cut payload is noticed.
    Bytes payload(size);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>(i * 13 + 7);
    payload[0] = 'M';
    payload[1] = 'Z';
    // e_lfanew, four bytes with the lowest first, says that the PE header starts at 0x40.
    payload[60] = 0x40, payload[61] = 0, payload[62] = 0, payload[63] = 0;
    payload[0x40] = 'P', payload[0x41] = 'E', payload[0x42] = 0, payload[0x43] = 0;
    // The machine field follows the four signature bytes: 0x8664, lowest byte first.
    payload[0x44] = 0x64, payload[0x45] = 0x86; // x64
    // The characteristics lie 18 bytes into the file header, at 0x40 + 4 + 18 = 0x56. The value
    // 0x0022 has the executable bit set; a DLL would have 0x2000 as well, which is 0x20 in the
    // second byte.
    payload[0x56] = 0x22, payload[0x57] = 0x00; // an executable, not a DLL
    return payload;
}

// One package goes through the whole round: packed by the program, compared with what buildPackage
// makes from the same input, read back by inspect, then damaged by one byte and refused.
TEST(SaverpackOnWindows, MakesThePackageTheLibraryMakes) {
    std::wstring folder = freshFolder(L"saverpack-pack");
    Bytes payload = programBytes(70000);
    ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\payload.scr", payload));
    Bytes installer;
    ASSERT_TRUE(packager::readFile(INSTALLER_EXE, &installer));

    // No --installer: the one beside saverpack.exe, a copy of the built one.
    RunResult run = runSaverpack(L"scr --name \"N\u00E4chtliche Wellen\" -o package.exe payload.scr", folder);
    EXPECT_EQ(run.status, 0u) << run.err;
    // Standard output and error share the file: only the success line.
    EXPECT_EQ(run.err,
              "Wrote \"package.exe\": installs \"N\xC3\xA4"
              "chtliche Wellen\" as N\xC3\xA4"
              "chtliche Wellen.scr, 70,000 bytes\r\n");
    Bytes package;
    ASSERT_TRUE(packager::readFile(narrow(folder) + "\\package.exe", &package));
    EXPECT_TRUE(package == packager::buildPackage(installer, "SCR",
                                                  "N\xC3\xA4"
                                                  "chtliche Wellen",
                                                  payload))
        << "the package differs from buildPackage's";
    // The exact set of names also shows that no temporary file is left beside the package.
    EXPECT_EQ(entries(folder), (std::set<std::wstring>{L"payload.scr", L"package.exe"}));

    // inspect reads it back through the Windows file layer, checksum and all.
    char record[96];
    // Computed over the payload alone, starting from 0, so the test recomputes what inspect should
    // report instead of trusting the stored record.
    std::snprintf(record, sizeof record,
                  "integrity:      recorded 70000 bytes, CRC-32C 0x%08X; the payload matches\r\n",
                  static_cast<unsigned>(crc32cExtend(0, payload.data(), payload.size())));
    // The report of inspect arrives in run.err too, since standard output goes to the same file.
    run = runSaverpack(L"inspect package.exe", folder);
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_NE(run.err.find("name:           N\xC3\xA4"
                           "chtliche Wellen\r\npublisher:      none\r\n"
                           "version:        none\r\npayload offset: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("payload size:   70000\r\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string(record) + "signature:      none\r\n"), std::string::npos) << run.err;

    // One byte added after packing: damaged, and said why.
    package.push_back(0);
    ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\added.exe", package));
    run = runSaverpack(L"inspect added.exe", folder);
    EXPECT_EQ(run.status, 1u);
    // The payload ends at the installer's length plus 255 plus its own length. In a whole package
    // that is the end of the file, so one byte pushed on leaves exactly one byte behind it.
    EXPECT_EQ(run.err,
              "saverpack: error: 'added.exe' is a damaged package: 1 byte follows its payload's end at byte " +
                  std::to_string(installer.size() + 255 + payload.size()) +
                  " (by its integrity record), and it is not signed: bytes were added after it was packed\r\n");
}

// The publisher and version come through the UTF-16 command line as UTF-8,
// like the name, and inspect shows them through the Windows file layer.
TEST(SaverpackOnWindows, PacksThePublisherAndVersionGiven) {
    std::wstring folder = freshFolder(L"saverpack-details");
    Bytes payload = programBytes(5000);
    ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\payload.scr", payload));
    Bytes installer;
    ASSERT_TRUE(packager::readFile(INSTALLER_EXE, &installer));
    // The publisher holds a space and therefore needs quotes on the command line; without them its
    // second word would be an argument of its own.
    RunResult run = runSaverpack(
        L"scr --name Waves --publisher \"\u00C9tudes \u591C\u7A7A\" --package-version 1.2.0 "
        L"-o package.exe payload.scr",
        folder);
    EXPECT_EQ(run.status, 0u) << run.err;
    // The same publisher written out in UTF-8 by hand: U+00C9 becomes C3 89, and the two
    // ideographs take three bytes each.
    const std::string publisher = "\xC3\x89tudes \xE5\xA4\x9C\xE7\xA9\xBA";
    Bytes package;
    ASSERT_TRUE(packager::readFile(narrow(folder) + "\\package.exe", &package));
    // The last argument carries publisher and version. The calls that leave it out make packages
    // for which inspect says "none" twice.
    EXPECT_TRUE(package == packager::buildPackage(installer, "SCR", "Waves", payload, {publisher, "1.2.0"}))
        << "the package differs from buildPackage's";
    run = runSaverpack(L"inspect package.exe", folder);
    EXPECT_EQ(run.status, 0u) << run.err;
    // The line breaks at both ends of the searched text make it match whole lines, so nothing may
    // follow the version.
    EXPECT_NE(run.err.find("\r\npublisher:      " + publisher + "\r\nversion:        1.2.0\r\n"), std::string::npos)
        << run.err;
}

// Names in any script, given in UTF-16 (the emoji as a surrogate pair),
// are stored as their UTF-8 and shown so by inspect; an older package's
// code page name shows its bytes spelt out.
TEST(SaverpackOnWindows, StoresNamesInAnyScriptAsUtf8) {
    // Both spellings are written by hand, so the program's conversion is not checked against a
    // copy of itself. U+041D becomes D0 9D; the wave emoji U+1F30A arrives as the surrogates D83C
    // DF0A and must become the four bytes F0 9F 8C 8A, not three for each half.
    const struct {
        const char *what;
        std::wstring name;
        std::string utf8;
    } cases[] = {
        {"Cyrillic", L"\u041D\u043E\u0447\u043D\u043E\u0435 \u043D\u0435\u0431\u043E",
         "\xD0\x9D\xD0\xBE\xD1\x87\xD0\xBD\xD0\xBE\xD0\xB5 \xD0\xBD\xD0\xB5\xD0\xB1\xD0\xBE"},
        {"Greek", L"\u03A9\u03BC\u03AD\u03B3\u03B1", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},
        {"Japanese, whose code page 932 bytes hold a backslash", L"\u30BD\u30D5\u30C8",
         "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88"},
        {"an emoji", L"\U0001F30A Waves", "\xF0\x9F\x8C\x8A Waves"},
    };
    Bytes installer;
    ASSERT_TRUE(packager::readFile(INSTALLER_EXE, &installer));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same folder for each case: emptying it first keeps the package of the case before
        // from passing for this one's.
        std::wstring folder = freshFolder(L"saverpack-scripts");
        // Three bytes are enough for mod, which takes a module's payload as it is. scr would
        // refuse them for want of an "MZ" header.
        ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\payload.ss", {1, 2, 3}));
        RunResult run = runSaverpack(L"mod --name \"" + c.name + L"\" -o package.exe payload.ss", folder);
        EXPECT_EQ(run.status, 0u) << run.err;
        // The built installer has the placeholder download page: warned of.
        EXPECT_EQ(run.err, PLACEHOLDER_WARNING + "Wrote \"package.exe\": installs \"" + c.utf8 + "\" as " + c.utf8 +
                               ".ss, 3 bytes\r\n");
        Bytes package;
        ASSERT_TRUE(packager::readFile(narrow(folder) + "\\package.exe", &package));
        EXPECT_TRUE(package == packager::buildPackage(installer, "MOD", c.utf8, {1, 2, 3}));
        run = runSaverpack(L"inspect package.exe", folder);
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_NE(run.err.find("\r\nname:           " + c.utf8 + "\r\n"), std::string::npos) << run.err;
    }

    std::wstring folder = freshFolder(L"saverpack-scripts");
    // Built by the library, because the program would store the name as UTF-8. E9 opens a
    // three-byte sequence in UTF-8 and nothing follows it here, so the name cannot be read as
    // UTF-8 and inspect spells the byte out, still with status 0.
    ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\older.exe",
                                    packager::buildPackage(installer, "MOD", "Caf\xE9", {1, 2, 3})));
    RunResult run = runSaverpack(L"inspect older.exe", folder);
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_NE(run.err.find("\r\nname:           Caf\\xE9 (not UTF-8: an older saverpack's name in a Windows code "
                           "page)\r\n"),
              std::string::npos)
        << run.err;
}

// Covers names, lengths, payload and output. Each case must end with its own message, no new file
// in the folder and an unchanged payload.
TEST(SaverpackOnWindows, RefusesBadInputAndWritesNothing) {
    // The common end of the messages for both device name cases.
    const std::string devices =
        ": Windows reserves the device names in every folder, with or without an extension (CON, PRN, AUX, NUL, "
        "COM0-9, LPT0-9, and COM or LPT followed by a superscript 1, 2 or 3)";
    // Positions in the messages are counted in UTF-8 bytes from zero: the two bytes of the omega
    // put the '|' at 2. The module limit follows from the registry key: 52 characters up to and
    // including "Uninstall\", 205 for the name and 3 for ".ss" make 260, so 206 is the first
    // length refused. The 120 two-byte letters count as 240. The argument number leaves out the
    // program: mod is 1, --name is 2 and the name is 3.
    struct {
        const char *what;
        std::wstring arguments;
        std::string error;
        // The default of 1 is for input refused after the command line was understood. The
        // unpaired surrogate overrides it with 2, the status that wrong usage gets.
        DWORD status = 1;
    } cases[] = {
        {"a superscript device name", L"mod --name \"COM\u00B9\" -o out.exe payload.ss",
         "saverpack: error: the display name 'COM\xC2\xB9' is a device name" + devices},
        {"a device name with an extension", L"scr --name con.txt -o out.exe payload.ss",
         "saverpack: error: the display name 'con.txt' is the device name 'con' with an extension" + devices},
        {"a character no file name holds", L"mod --name \"\u03A9|\" -o out.exe payload.ss",
         "saverpack: error: the display name '\xCE\xA9|' has '|' at byte 2: a file name cannot hold any of "
         "< > : \" / \\ | ? *"},
        {"a C1 control character", L"mod --name \"a\u0085\" -o out.exe payload.ss",
         "saverpack: error: the display name 'a\\xC2\\x85' has a control character, U+0085, at byte 1: a file "
         "name cannot hold one"},
        {"an invisible mark", L"mod --name \"Ocean\u200BWaves\" -o out.exe payload.ss",
         "saverpack: error: the display name 'Ocean\xE2\x80\x8BWaves' has an invisible mark, U+200B (zero width "
         "space), at byte 5, which would make the name show otherwise than its characters read: leave it out"},
        {"an unpaired surrogate, which is no character", L"mod --name \"a\xD800\" -o out.exe payload.ss",
         "saverpack: error: argument 3 holds an unpaired UTF-16 surrogate, which is no character: give names and "
         "paths of whole characters",
         2},
        {"the payload, spelt differently", L"mod --name Stars -o .\\PAYLOAD.SS payload.ss",
         "saverpack: error: the output '.\\PAYLOAD.SS' is the payload; packing would replace it"},
        {"a module name one byte longer than its entry's key leaves room for",
         L"mod --name " + std::wstring(206, L'n') + L" -o out.exe payload.ss",
         "saverpack: error: the display name is 206 bytes long in UTF-8; " +
             std::string(
                 "a player module's name may have at most 205, so that the key of its entry in the list of installed "
                 "programs (Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\<name>.ss) fits the 260 "
                 "characters the "
                 "registry takes: shorten the name")},
        {"two-byte characters past the record's room",
         L"mod --name " + std::wstring(120, L'\u00E4') + L" -o out.exe payload.ss",
         "saverpack: error: the display name is 240 bytes long in UTF-8; " +
             std::string(
                 "a player module's name may have at most 205, so that the key of its entry in the list of installed "
                 "programs (Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\<name>.ss) fits the 260 "
                 "characters the "
                 "registry takes: shorten the name")},
        {"a screen saver's name too long for the current user's control panel request",
         L"scr --name " + std::wstring(148, L'n') + L" -o out.exe payload.ss",
         "saverpack: error: the display name is 148 bytes long in UTF-8; a screen saver's name may have at most "
         "147, so that it installs for the current user too: C:\\Users\\<user>\\AppData\\Local\\Programs\\Screen "
         "Savers\\XXXXXXXX\\<name>.scr and the control panel request for it must fit the installer's 255 bytes for "
         "a user name of up to 20 characters: shorten the name"},
        {"a name with the extension", L"scr --name \"My Saver.SCR\" -o out.exe payload.ss",
         "saverpack: error: the display name 'My Saver.SCR' ends in '.SCR', but the installer adds \".scr\" "
         "itself; use --name 'My Saver'"},
        {"a screen saver that is no program", L"scr --name Tiny -o out.exe payload.ss",
         "saverpack: error: the payload 'payload.ss' is not a Windows program (it does not begin with an \"MZ\" "
         "header), but a screen saver must be one: give the .scr file itself, or use \"saverpack mod\" for a "
         "module of the player"},
        {"standard output", L"mod --name Stars -o - payload.ss",
         "saverpack: error: the output '-' would be a file named '-': saverpack writes packages to files only; "
         "name the package, e.g. -o \"Ocean Waves Setup.exe\" (or -o ./- for a file really named '-')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring folder = freshFolder(L"saverpack-refuse");
        // This payload is no Windows program either, so the scr cases also fix the order of the
        // checks: a bad name has to be reported before the missing "MZ" header. The name "Tiny"
        // passes and gets as far as the payload.
        ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\payload.ss", {1, 2, 3}));
        RunResult run = runSaverpack(c.arguments, folder);
        EXPECT_EQ(run.status, c.status) << run.err;
        // stderr in text mode: the line ends in CR LF.
        EXPECT_EQ(run.err, c.error + "\r\n");
        // Neither out.exe nor a temporary file may appear.
        EXPECT_EQ(entries(folder), std::set<std::wstring>{L"payload.ss"});
        Bytes payload;
        ASSERT_TRUE(packager::readFile(narrow(folder) + "\\payload.ss", &payload));
        // Matters most for the output .\PAYLOAD.SS: the spelling differs, but Windows takes it for
        // the same file, and packing would have overwritten the input.
        EXPECT_EQ(payload, (Bytes{1, 2, 3}));
    }
}

// Nothing gets as far as packing here. The payload.scr that the --codepage case names is not in
// the folder, so the option must be refused before files are opened.
TEST(SaverpackOnWindows, TheCommandLineNamesWhatIsWrong) {
    struct {
        const char *what;
        std::wstring arguments;
        DWORD status;
        std::string output;
    } cases[] = {
        {"the version", L"--version", 0, std::string("saverpack ") + SAVERPACK_VERSION + "\r\n"},
        {"an unknown command", L"foo", 2,
         "saverpack: error: unknown command 'foo': the commands are scr, mod, inspect and help, and a .scr or .ss "
         "file alone is packed beside itself (see saverpack --help)\r\n"},
        {"an unknown option", L"scr --bogus", 2,
         "saverpack: error: unknown option '--bogus' for saverpack scr; its options are --name, -o/--output, "
         "--publisher, --package-version, --installer, --sign, --force and --help (see saverpack scr --help)\r\n"},
        {"the code page of earlier versions", L"scr --codepage 1252 --name n -o out.exe payload.scr", 2,
         "saverpack: error: saverpack no longer takes --codepage: display names are stored as UTF-8, exactly as "
         "given; leave the option out (see saverpack scr --help)\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring folder = freshFolder(L"saverpack-usage");
        RunResult run = runSaverpack(c.arguments, folder);
        EXPECT_EQ(run.status, c.status);
        // Compared as a whole, so a line too many fails as well. The version goes to standard
        // output, which runSaverpack captures in the same place.
        EXPECT_EQ(run.err, c.output);
        EXPECT_TRUE(entries(folder).empty());
    }
}

// Where the security directory's entry lies in a package made from the
// built installer (PE32+ headers: the fifth data directory).
std::size_t securityEntry(const Bytes &package) {
    // The offset of the PE header is stored at byte 60. memcpy reads it without asking for
    // alignment.
    std::uint32_t headers = 0;
    std::memcpy(&headers, &package[60], 4);
    // Behind the 4 signature bytes and the 20 of the file header, the PE32+ optional header has
    // 112 bytes before its directories; four directories of 8 bytes come before this one. In all
    // that is 168 bytes past the PE header. A PE32 file has 96 in place of 112, so this holds for
    // 64-bit installers.
    return headers + 4 + 20 + 112 + 4 * 8;
}

// An existing output: an unsigned one replaced, a signed one (a release)
// only with --force; a file that is no package refused by inspect with the
// reason, as the Linux build says it.
TEST(SaverpackOnWindows, ReplacesOutputsAndInspectSaysWhyAFileIsNoPackage) {
    std::wstring folder = freshFolder(L"saverpack-outputs");
    std::string at = narrow(folder) + "\\";
    Bytes installer;
    ASSERT_TRUE(packager::readFile(INSTALLER_EXE, &installer));
    Bytes payload = programBytes(3000);
    ASSERT_TRUE(packager::writeFile(at + "payload.scr", payload));
    Bytes release = packager::buildPackage(installer, "SCR", "Old", payload);
    // The certificate table starts on a multiple of eight: 3001 would become 3008, while 3000
    // stays.
    release.resize((release.size() + 7) / 8 * 8, 0); // signed as a tool signs
    // Unlike the other directories, this one holds an offset in the file, not an address in
    // memory. It has to be taken after the padding and before the 64 bytes are appended, when the
    // size is exactly where the table will start.
    const std::uint32_t table[2] = {static_cast<std::uint32_t>(release.size()), 64};
    std::memcpy(&release[securityEntry(release)], table, sizeof table);
    release.insert(release.end(), 64, 0x5A);
    Bytes cut = packager::buildPackage(installer, "SCR", "Waves", {});
    // Leaves 100 of the 255 bytes between the installer's end and the payload, so the name field
    // itself is cut.
    cut.resize(installer.size() + 100);
    // Each row puts its own out.exe in place and runs one command on it. The flag replaced picks
    // what the file must be afterwards: the package named "New", or the very bytes it had before,
    // which is also asked of inspect.
    const struct {
        const char *what;
        Bytes before;           // the output, or the file inspected
        std::wstring arguments; // run with out.exe
        DWORD status;
        std::string err;
        bool replaced; // out.exe is the package of "New" afterwards
    } cases[] = {
        {"an unsigned output", Bytes(100000, 'o'), L"scr --name New -o out.exe payload.scr", 0,
         "Wrote \"out.exe\": installs \"New\" as New.scr, 3,000 bytes\r\n", true},
        {"a signed output", release, L"scr --name New -o out.exe payload.scr", 1,
         "saverpack: error: the output 'out.exe' is signed (a certificate table of 64 bytes), and packing would "
         "replace it with an unsigned package: give --force to replace it, or name another output\r\n",
         false},
        {"a signed output, with --force", release, L"scr --name New --force -o out.exe payload.scr", 0,
         "Wrote \"out.exe\": installs \"New\" as New.scr, 3,000 bytes\r\n", true},
        {"a bare installer", installer, L"inspect out.exe", 1,
         "saverpack: error: 'out.exe' is not a package: no kind tag (\"SCR\" or \"MOD\") at byte 84 (a bare "
         "installer?)\r\n",
         false},
        {"a package cut short", cut, L"inspect out.exe", 1,
         "saverpack: error: 'out.exe' is a damaged package: its payload offset (" + std::to_string(installer.size()) +
             ") leaves no room for the name field in its " + std::to_string(cut.size()) + " bytes\r\n",
         false},
        {"a device name", packager::buildPackage(installer, "SCR", "CON", {1}), L"inspect out.exe", 1,
         "saverpack: error: 'out.exe' is a damaged package: its display name 'CON' is a device name: Windows "
         "reserves the device names in every folder, with or without an extension (CON, PRN, AUX, NUL, COM0-9, "
         "LPT0-9, and COM or LPT followed by a superscript 1, 2 or 3), so the installer refuses it\r\n",
         false},
        {"an invisible mark in the name", packager::buildPackage(installer, "SCR", "Waves\xE2\x80\x8F", {1}),
         L"inspect out.exe", 1,
         "saverpack: error: 'out.exe' is a damaged package: its display name 'Waves\xE2\x80\x8F' has an invisible "
         "mark, U+200F (right-to-left mark), at byte 5, which would make the name show otherwise than its "
         "characters read, so the installer refuses it\r\n",
         false},
        {"a missing file",
         {},
         L"inspect missing.exe",
         1,
         "saverpack: error: cannot read package 'missing.exe': No such file or directory\r\n",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because an earlier one may have replaced it. The missing
        // file case gets an empty out.exe, which its command does not touch.
        ASSERT_TRUE(packager::writeFile(at + "out.exe", c.before));
        RunResult run = runSaverpack(c.arguments, folder);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
        Bytes after;
        ASSERT_TRUE(packager::readFile(at + "out.exe", &after));
        EXPECT_TRUE(after == (c.replaced ? packager::buildPackage(installer, "SCR", "New", payload) : c.before));
        // The folder is not emptied between the cases, so a file left by one of them would show
        // here.
        EXPECT_EQ(entries(folder), (std::set<std::wstring>{L"payload.scr", L"out.exe"}));
    }
}

// Whether this system's cmd expands the value of a %NAME% again, as Wine 8's
// does (Windows expands a line once): a value that names another variable
// is then replaced by that one's.
bool cmdExpandsValuesAgain() {
    // The outer variable's value is the text %SAVERPACK_TEST_INNER%. A cmd that expands once
    // passes that text to exit, while one that expands again makes it "exit 7", and the 7 comes
    // back as the status.
    SetEnvironmentVariableW(L"SAVERPACK_TEST_INNER", L"7");
    SetEnvironmentVariableW(L"SAVERPACK_TEST_OUTER", L"%SAVERPACK_TEST_INNER%");
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    // /d leaves out the AutoRun commands of the registry, which could change the status. The child
    // sees the two variables because it inherits this process's environment.
    std::wstring line = L"\"" + cmd + L"\" /d /c exit %SAVERPACK_TEST_OUTER%";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Stays 0 when cmd cannot be started, so the answer is then false and no case is skipped.
    DWORD status = 0;
    if (CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // A null value deletes the variable, so programs started by later tests do not inherit it.
    SetEnvironmentVariableW(L"SAVERPACK_TEST_INNER", nullptr);
    SetEnvironmentVariableW(L"SAVERPACK_TEST_OUTER", nullptr);
    return status == 7;
}

// --sign as a Windows maker gives it: the line run by cmd as written (a
// quoted program path under a folder with spaces, operators of its own),
// {} standing for the package's path exactly (a %OS% in the output's
// folder is not expanded). The stand-in tool appends a certificate table
// as signtool does, or writes a signed copy beside the file as
// osslsigncode does. A result that carries no signature writes nothing
// and leaves nothing behind.
TEST(SaverpackOnWindows, SignsWithTheCommandAsWrittenOrWritesNothing) {
    std::wstring tools = freshFolder(L"Signing Tools");
    // The spaces in the folder and in the file name make the quotes around the program necessary.
    // The folder lies outside the packing folder, so it does not show in the entries checked
    // there.
    std::wstring tool = tools + L"\\append certificate.exe";
    ASSERT_TRUE(CopyFileW(wide(APPEND_CERTIFICATE_EXE).c_str(), tool.c_str(), FALSE));
    const std::wstring quotedTool = L"\"" + tool + L"\"";
    // <out> is replaced in the loop, because the output's path depends on the folder of the case.
    const std::string signedLine =
        "Wrote \"<out>\": installs \"Ocean Waves\" as Ocean Waves.scr, 3,000 bytes; signed, with a certificate "
        "table of 64 bytes\r\n";
    const std::string noSignature =
        "saverpack: error: the signing command ran, but the package carries no signature, so '<out>' was not "
        "written: the command must sign the file that {} names in place; a tool that writes a signed copy must "
        "move it back, e.g. --sign \"osslsigncode sign ... -in {} -out {}.signed && move /y {}.signed {}\"\r\n";
    const struct {
        const char *what;
        const wchar_t *folder; // of the output, in the scratch folder
        std::wstring command;
        DWORD status;
        std::string err; // after what the command printed; <out> for the output's path
    } cases[] = {
        {"signed in place by a quoted program", L"Signed Packages", quotedTool + L" {}", 0, signedLine},
        {"a % in the output's folder", L"a%OS%b", quotedTool + L" {}", 0, signedLine},
        // (Wine's move takes "<path>".signed for two names: a copy of
        // another name here.)
        {"a signed copy moved back by cmd", L"Signed Packages",
         quotedTool + L" {} signed-copy.exe && move /y signed-copy.exe {} >nul", 0, signedLine},
        {"a signed copy left beside it", L"Signed Packages", quotedTool + L" {} {}.signed", 1, noSignature},
        {"a command that signs nothing", L"Signed Packages", L"rem {}", 1, noSignature},
        {"a program that is not there", L"Signed Packages", L"\"" + tools + L"\\no such tool.exe\" {}", 1,
         "saverpack: error: the signing command failed (cmd could not find its program (status 9009)), so '<out>' "
         "was not written: '\"" +
             narrow(tools) + "\\no such tool.exe\" {}'\r\n"},
    };
    // Asked once, ahead of the loop, since the answer is the same for the cases that need it.
    const bool expandsAgain = cmdExpandsValuesAgain();
    std::wstring folder = freshFolder(L"saverpack-sign");
    // freshFolder empties a folder but leaves its subfolders, so each output folder is emptied and
    // then removed here; otherwise one from an earlier run would show in the entries before its
    // case comes. Names that repeat do no harm. The parent must exist already, which is why it is
    // made one line above.
    for (const auto &c : cases) // the output folders of an earlier run
        RemoveDirectoryW(freshFolder((std::wstring(L"saverpack-sign\\") + c.folder).c_str()).c_str());
    ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\payload.scr", programBytes(3000)));
    Bytes installer;
    ASSERT_TRUE(packager::readFile(INSTALLER_EXE, &installer));
    // What the program must have built before the signing command ran; the signed result is traced
    // back to it below.
    const Bytes unsignedPackage = packager::buildPackage(installer, "SCR", "Ocean Waves", programBytes(3000));
    // The place where the appended table is expected: the unsigned size rounded up to a multiple
    // of eight.
    const std::size_t tableAt = (unsignedPackage.size() + 7) / 8 * 8;
    // Grows by the output folder of each case, also of a failing one, because the test itself
    // creates that folder.
    std::set<std::wstring> made{L"payload.scr"}; // in the scratch folder
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::wstring(c.folder).find(L'%') != std::wstring::npos && expandsAgain) {
            // No line can give cmd such a path here: whatever holds it, its
            // value is expanded again. Windows' cmd expands once.
            std::printf("skipped \"%s\": this cmd expands a variable's value again (Wine's does)\n", c.what);
            continue;
        }
        std::wstring output = freshFolder((std::wstring(L"saverpack-sign\\") + c.folder).c_str());
        const std::string out = narrow(output) + "\\Ocean Waves Setup.exe";
        std::wstring command; // its quotes escaped for saverpack's argv
        // The command travels inside a quoted argument, where \" stands for a quote that belongs
        // to the text. A backslash directly before a quote would need doubling as well, which no
        // command in the table has.
        for (wchar_t ch : c.command)
            command += ch == L'"' ? std::wstring(L"\\\"") : std::wstring(1, ch);
        RunResult run = runSaverpack(
            L"scr --name \"Ocean Waves\" -o \"" + wide(out) + L"\" --sign \"" + command + L"\" payload.scr", folder);
        EXPECT_EQ(run.status, c.status) << run.err;
        std::string err = c.err;
        // Searches from the start again after each replacement. This ends because the path put in
        // cannot hold "<out>" itself: Windows allows no '<' in a file name.
        for (std::size_t at; (at = err.find("<out>")) != std::string::npos;)
            err.replace(at, 5, out);
        // What the signing command printed comes first and is not foreseen here, so only the end
        // is compared. If the output is shorter than the expected text it is compared whole, which
        // keeps the subtraction from wrapping and shows what was really printed.
        EXPECT_EQ(run.err.size() >= err.size() ? run.err.substr(run.err.size() - err.size()) : run.err, err) << run.err;
        made.insert(c.folder);
        EXPECT_EQ(entries(folder), made) << "nothing beside the payload and the output folders";
        if (c.status != 0) {
            EXPECT_TRUE(entries(output).empty()) << "nothing written, nothing left behind";
            continue;
        }
        // A signed copy or an unsigned package left next to the output would fail here.
        EXPECT_EQ(entries(output), std::set<std::wstring>{L"Ocean Waves Setup.exe"}) << "no temporary file left";
        Bytes package;
        ASSERT_TRUE(packager::readFile(out, &package));
        EXPECT_EQ(package.size(), tableAt + 64);
        // The package as packed, but for the security directory that names
        // the table, and the padding before it.
        Bytes packed(package.begin(), package.begin() + static_cast<std::ptrdiff_t>(unsignedPackage.size()));
        // Clears the offset and the size of the certificate table, the eight bytes that signing
        // filled in. Apart from them the signed file must equal the unsigned one byte for byte.
        std::fill_n(packed.begin() + static_cast<std::ptrdiff_t>(securityEntry(packed)), 8, 0);
        EXPECT_TRUE(packed == unsignedPackage);
        run = runSaverpack(L"inspect \"" + wide(out) + L"\"", folder);
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_NE(run.err.find("signature:      certificate table at byte " + std::to_string(tableAt) +
                               ", 64 bytes; the payload ends before it"),
                  std::string::npos)
            << run.err;
    }
}

// Several files dropped at once: Explorer gives their full paths. Each is
// answered on its own line: the screen saver packed, a package and a text
// file refused with what to drop instead, a doubled extension told the new
// name for the file; the status says that not all were packed.
TEST(SaverpackOnWindows, EachDroppedFileIsPackedOrRefusedOnItsOwnLine) {
    std::wstring folder = freshFolder(L"saverpack-drops");
    std::string at = narrow(folder) + "\\";
    // The same bytes serve as three inputs, so what differs between the answers comes from the
    // file names and from the package made around them.
    Bytes saver = programBytes(5000);
    Bytes installer;
    ASSERT_TRUE(packager::readFile(INSTALLER_EXE, &installer));
    ASSERT_TRUE(packager::writeFile(at + "Ocean Waves.scr", saver));
    ASSERT_TRUE(packager::writeFile(at + "Twice.scr.scr", saver));
    ASSERT_TRUE(packager::writeFile(at + "notes.txt", {'n'}));
    ASSERT_TRUE(packager::writeFile(at + "Old Setup.exe", packager::buildPackage(installer, "SCR", "Old", saver)));
    // The paths are quoted because two of the names hold spaces. No key is pressed here, so the
    // program must end by itself; if it waited, the time limit in runSaverpack would report it.
    RunResult run = runSaverpack(L"\"" + folder + L"\\notes.txt\" \"" + folder + L"\\Ocean Waves.scr\" \"" + folder +
                                     L"\\Old Setup.exe\" \"" + folder + L"\\Twice.scr.scr\"",
                                 folder);
    // One file out of four was packed, and that is not enough for status 0.
    EXPECT_EQ(run.status, 1u);
    // Compared as one text, which fixes the order too: the answers follow the arguments, and a
    // refusal does not stop the files after it. "Twice.scr.scr" loses one extension and still ends
    // in ".scr", the name the installer would double.
    EXPECT_EQ(
        run.err,
        "saverpack: error: '" + at +
            "notes.txt' was not packed: only a screen saver (.scr) or a player module "
            "(.ss) can be dropped; for a screen saver under another extension, use saverpack scr --name \"notes\" "
            "-o \"" +
            at + "notes Setup.exe\" \"" + at +
            "notes.txt\"\r\n"
            "Wrote \"" +
            at +
            "Ocean Waves Setup.exe\": installs \"Ocean Waves\" as Ocean Waves.scr, 5,000 bytes\r\n"
            "saverpack: error: '" +
            at + "Old Setup.exe' was not packed: it is a package already (saverpack inspect '" + at +
            "Old Setup.exe' shows what it holds); drop the .scr or .ss file it was made from\r\n"
            "saverpack: error: the display name 'Twice.scr' (the name of the file 'Twice.scr.scr') ends in '.scr', "
            "but the installer adds \".scr\" itself; rename the file to 'Twice.scr'\r\n");
    Bytes package;
    ASSERT_TRUE(packager::readFile(at + "Ocean Waves Setup.exe", &package));
    EXPECT_TRUE(package == packager::buildPackage(installer, "SCR", "Ocean Waves", saver));
    // The four inputs and one new file: the refused ones got no package.
    EXPECT_EQ(entries(folder), (std::set<std::wstring>{L"Ocean Waves.scr", L"Twice.scr.scr", L"notes.txt",
                                                       L"Old Setup.exe", L"Ocean Waves Setup.exe"}));
}

// A file dropped onto saverpack.exe: Explorer starts it with the file's
// full path and a console of its own. It packs "<stem> Setup.exe" beside
// the file, and then waits for a key so that its message can be read
// before the console closes.
TEST(SaverpackOnWindows, ADroppedFileIsPackedAndTheConsoleWaitsForAKey) {
    std::wstring folder = freshFolder(L"saverpack-drop");
    // The extension is in capitals, so the test also shows that it is recognised in either case
    // and left out of the package's name.
    Bytes payload = programBytes(5000);
    ASSERT_TRUE(packager::writeFile(narrow(folder) + "\\Ocean Waves.SCR", payload));
    Bytes installer;
    ASSERT_TRUE(packager::readFile(INSTALLER_EXE, &installer));

    // Started directly and not by runSaverpack, which would send the output to a file. The streams
    // have to belong to the new console for the program to wait for a key.
    std::wstring commandLine = L"\"" + SAVERPACK + L"\" \"" + folder + L"\\Ocean Waves.SCR\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(SAVERPACK.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                               nullptr, nullptr, &startup, &process));
    // Packed, but still running: it waits for the key.
    std::string packagePath = narrow(folder) + "\\Ocean Waves Setup.exe";
    Bytes package;
    // Tries for up to 300 times 100 ms, half a minute. The bytes read here are the ones compared
    // at the end; if the package does not appear, package stays without them and that comparison
    // fails.
    for (int i = 0; i < 300 && !packager::readFile(packagePath, &package); ++i)
        Sleep(100);
    // The timeout is the good result: two seconds after the package could be read, the process
    // still runs.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 2000), static_cast<DWORD>(WAIT_TIMEOUT))
        << "it ended without waiting for a key";

    // A key pressed in its console.
    FreeConsole();
    // A process can belong to one console at a time, so the test gives up its own before it joins
    // the child's.
    bool attached = AttachConsole(process.dwProcessId) != 0;
    EXPECT_TRUE(attached) << GetLastError();
    if (attached) {
        // CONIN$ is the input of the console attached now, whatever the test's own standard input
        // is connected to.
        HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        // A key stroke is two events, pressed and then released; index 0 is the press. The braces
        // clear the fields that are not set below.
        INPUT_RECORD key[2]{};
        for (int i = 0; i < 2; ++i) {
            key[i].EventType = KEY_EVENT;
            key[i].Event.KeyEvent.bKeyDown = i == 0;
            key[i].Event.KeyEvent.wRepeatCount = 1;
            key[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
            key[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
        }
        DWORD written = 0;
        EXPECT_TRUE(WriteConsoleInputW(input, key, 2, &written));
        CloseHandle(input);
        // Leaves the child's console, since attaching to another one fails while still attached.
        FreeConsole();
    }
    // Back to the console the test was started from, if there is one; the result is not needed, as
    // the test goes on either way.
    AttachConsole(ATTACH_PARENT_PROCESS);
    bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the key did not end it";
    // Ends a process that ignored the key, so that it does not outlive the test. Its status of 99
    // then fails the check for 0 as well.
    if (!ended)
        TerminateProcess(process.hProcess, 99);
    DWORD status = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(package == packager::buildPackage(installer, "SCR", "Ocean Waves", payload))
        << "the package differs from buildPackage's";
    // The dropped file is still there under its own spelling, and the package is the one thing
    // added beside it.
    EXPECT_EQ(entries(folder), (std::set<std::wstring>{L"Ocean Waves.SCR", L"Ocean Waves Setup.exe"}));
}

} // namespace
