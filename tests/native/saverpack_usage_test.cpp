// saverpack's command line as a maker meets it: the version, help for each
// command, unknown commands and options named, the success line, a .scr or
// .ss file given alone, and the names, payloads and outputs that the
// installer would refuse or that would install under the wrong name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>

#include "packager/package_format.h"
#include "tests/native/saverpack_support.h"

namespace {

using namespace saverpack_test;
using Arguments = std::vector<std::string>;

const std::string ERROR = "saverpack: error: ";
const std::string COMMANDS =
    "the commands are scr, mod, inspect and help, and a .scr or .ss file alone is packed "
    "beside itself (see saverpack --help)";
const std::string PACK_OPTIONS =
    "its options are --name, -o/--output, --publisher, --package-version, "
    "--installer, --sign, --force and --help";

// One wrong command line. `error` leaves out the "saverpack: error: " prefix and the line break,
// which the loop adds before comparing.
struct UsageCase {
    const char *what;
    Arguments arguments;
    std::string error; // the whole line
};

TEST(Usage, WrongCommandLinesAreNamedWithTheFix) {
    const UsageCase cases[] = {
        {"unknown command", {"foo"}, "unknown command 'foo': " + COMMANDS},
        {"unknown command with help", {"check", "--help"}, "unknown command 'check': " + COMMANDS},
        {"a command in capitals",
         {"SCR", "--name", "n", "-o", "o.exe", "p.scr"},
         "unknown command 'SCR': commands are lower case, so use 'scr' (see saverpack --help)"},
        {"help for an unknown command", {"help", "foo"}, "unknown command 'foo': " + COMMANDS},
        {"a file that is no screen saver or module", {"notes.txt"}, "unknown command 'notes.txt': " + COMMANDS},
        {"an option before any command",
         {"-x"},
         "unknown option '-x': saverpack's own options are --help and --version, and a command comes first, e.g. "
         "saverpack scr --help"},
        {"an unknown option, named before the missing ones",
         {"scr", "--bogus"},
         "unknown option '--bogus' for saverpack scr; " + PACK_OPTIONS + " (see saverpack scr --help)"},
        {"an unknown option among good ones",
         {"mod", "--name", "n", "--outptu", "o.exe", "p.ss"},
         "unknown option '--outptu' for saverpack mod; " + PACK_OPTIONS + " (see saverpack mod --help)"},
        {"an unknown option of inspect",
         {"inspect", "--verbose", "p.exe"},
         "unknown option '--verbose' for saverpack inspect; its only option is --help (see saverpack inspect --help)"},
        {"two payloads",
         {"mod", "--name", "n", "-o", "o.exe", "a.ss", "b.ss"},
         "unexpected argument 'b.ss': saverpack mod takes one payload file (see saverpack mod --help)"},
        {"no name",
         {"scr", "-o", "o.exe", "p.scr"},
         "--name is required: give the display name, e.g. --name \"Ocean Waves\" (see saverpack scr --help)"},
        {"no output",
         {"mod", "--name", "n", "p.ss"},
         "--output is required: name the package to write, e.g. -o \"Ocean Waves Setup.exe\" (see saverpack mod "
         "--help)"},
        {"no payload",
         {"scr", "--name", "n", "-o", "o.exe"},
         "a payload is required: name the file to install after the options (see saverpack scr --help)"},
        {"a name of two words without quotes",
         {"scr", "--name", "Ocean", "Waves", "-o", "o.exe", "p.scr"},
         "unexpected argument 'Waves' after --name 'Ocean': a display name with spaces must be quoted, as in "
         "--name \"Ocean Waves\" (see saverpack scr --help)"},
        {"an option's value missing at the end",
         {"mod", "p.ss", "-o", "o.exe", "--name"},
         "--name needs a value after it: give the display name, e.g. --name \"Ocean Waves\" (see saverpack mod "
         "--help)"},
        {"an option given twice",
         {"scr", "--name", "a", "--name", "b", "-o", "o.exe", "p.scr"},
         "--name is given twice: give it once (see saverpack scr --help)"},
        {"a flag with a value",
         {"scr", "--force=yes", "--name", "a", "-o", "o.exe", "p.scr"},
         "--force takes no value (see saverpack scr --help)"},
    };
    for (const UsageCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        RunResult run = runSaverpack(c.arguments, folder.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, ERROR + c.error + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(snapshot(folder.path()).empty());
    }
}

TEST(Usage, VersionAndHelpOfEachCommand) {
    ScratchFolder folder;
    // Both spellings must print the same single line on stdout, with the version that the build
    // passes in as SAVERPACK_VERSION.
    for (const char *flag : {"--version", "-v"}) {
        RunResult run = runSaverpack({flag}, folder.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, std::string("saverpack ") + SAVERPACK_VERSION + "\n");
        EXPECT_EQ(run.err, "");
    }
    RunResult top = runSaverpack({"--help"}, folder.path());
    EXPECT_EQ(top.status, 0);
    // "help" with no command after it must give the same text as --help.
    EXPECT_EQ(runSaverpack({"help"}, folder.path()).out, top.out);
    EXPECT_NE(top.out.find("-v, --version"), std::string::npos) << top.out;
    // The quoted words must stand on one line of the help: the search is made on the raw output,
    // with no line breaks replaced.
    EXPECT_NE(top.out.find("is packed beside itself as \"Ocean Waves Setup.exe\""), std::string::npos) << top.out;
    for (const char *command : {"scr", "mod", "inspect"}) {
        SCOPED_TRACE(command);
        RunResult own = runSaverpack({command, "--help"}, folder.path());
        EXPECT_EQ(own.status, 0);
        EXPECT_EQ(own.err, "");
        EXPECT_NE(own.out.find(std::string("Usage: saverpack ") + command), std::string::npos) << own.out;
        // Catches a command whose --help falls through to the general help, which could pass the
        // other checks.
        EXPECT_NE(own.out, top.out);
        // The two ways to ask for a command's help must agree to the byte.
        EXPECT_EQ(runSaverpack({"help", command}, folder.path()).out, own.out);
    }
    EXPECT_NE(runSaverpack({"scr", "--help"}, folder.path()).out.find("--name"), std::string::npos);
    // One check covers every run above, since they share the folder.
    EXPECT_TRUE(snapshot(folder.path()).empty());
}

// The help (and so the manual page, made from --help) gives the name rules
// with the installer's limits, and no longer offers a code page.
TEST(Usage, HelpGivesTheNameRules) {
    ScratchFolder folder;
    const std::string rules =
        "The display name is stored as UTF-8, exactly as given, and must be a plain file name: at most 205 bytes (a "
        "screen saver's at most 147), well-formed UTF-8, no control characters, no invisible marks (the direction "
        "marks and controls U+061C, U+200E-200F, U+202A-202E and U+2066-2069, and U+00AD, U+180E, U+200B, "
        "U+2060-2065, U+206A-206F and U+FEFF, which show nothing; the joiners U+200C and U+200D are allowed), "
        "none of < > : \" / \\ | ? *, not only dots, and not a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, "
        "and COM or LPT followed by a superscript 1, 2 or 3), with or without an extension; without the .scr or "
        ".ss that the installer adds.";
    for (const Arguments &arguments : {Arguments{"--help"}, Arguments{"scr", "--help"}, Arguments{"mod", "--help"},
                                       Arguments{"inspect", "--help"}}) {
        SCOPED_TRACE(arguments.front());
        std::string out = runSaverpack(arguments, folder.path()).out;
        // The help wraps the footer's lines: compare with spaces for breaks.
        for (char &c : out)
            c = c == '\n' ? ' ' : c;
        EXPECT_EQ(out.find(rules) != std::string::npos, arguments.front() != "inspect") << out;
        EXPECT_EQ(out.find("codepage"), std::string::npos) << out;
    }
}

// The program copied into bin/ with an installer beside it, as installed.
struct InstalledCopy {
    // Declared first because members are initialised in this order and `program` is built from it.
    // It also serves as the working folder of the tests, with bin/ inside it.
    ScratchFolder folder;
    // Kept in memory as well as on disk, so that a test can build the package it expects from the
    // same bytes.
    Bytes installer = makeInstaller();
    fs::path program = folder / "bin" / "saverpack";
    // The tests that use this copy pass no --installer, so the program has to find the image
    // beside itself. Running SAVERPACK_EXE in place would look beside the built program instead.
    InstalledCopy() {
        fs::create_directories(folder / "bin");
        // The copy takes over the file's permissions, so it can be executed.
        fs::copy_file(SAVERPACK_EXE, program);
        writeBytes(folder / "bin" / "installer.exe", installer);
    }
};

TEST(DroppedFile, PacksBesideItselfNamedAfterIt) {
    InstalledCopy copy;
    const fs::path &folder = copy.folder.path();
    fs::create_directories(folder / "savers");
    Bytes saver = programBytes(3000, 2);
    Bytes module = patternBytes(1234567, 3);
    writeBytes(folder / "Ocean Waves.scr", saver);
    writeBytes(folder / "savers" / "Night Sky.SS", module);
    writeBytes(folder / "Capitals.SCR", saver);

    RunResult run = runSaverpack({"Ocean Waves.scr"}, folder, copy.program);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Wrote \"Ocean Waves Setup.exe\": installs \"Ocean Waves\" as Ocean Waves.scr, 3,000 bytes\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(readBytes(folder / "Ocean Waves Setup.exe") ==
                packager::buildPackage(copy.installer, "SCR", "Ocean Waves", saver));

    // Several at once, as when they are dropped together; any letter case.
    run = runSaverpack({"savers/Night Sky.SS", "Capitals.SCR"}, folder, copy.program);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Wrote \"savers/Night Sky Setup.exe\": installs \"Night Sky\" as Night Sky.ss, 1,234,567 bytes\n"
              "Wrote \"Capitals Setup.exe\": installs \"Capitals\" as Capitals.scr, 3,000 bytes\n");
    EXPECT_TRUE(readBytes(folder / "savers" / "Night Sky Setup.exe") ==
                packager::buildPackage(copy.installer, "MOD", "Night Sky", module));
    EXPECT_TRUE(readBytes(folder / "Capitals Setup.exe") ==
                packager::buildPackage(copy.installer, "SCR", "Capitals", saver));
}

// A file given alone that is no .scr or .ss: told what to run, not
// "unknown command". In a drop of several, each file is answered on its own
// line, the good ones packed, and the status says not all were.
TEST(DroppedFile, EachFileIsAnsweredForOnItsOwnLine) {
    InstalledCopy copy;
    const fs::path &folder = copy.folder.path();
    Bytes saver = programBytes(3000, 5);
    writeBytes(folder / "Ocean Waves.exe", saver);
    writeBytes(folder / "Ocean Waves.scr", saver);
    writeBytes(folder / "notes.txt", {'n'});
    writeBytes(folder / "Old Setup.exe", packager::buildPackage(copy.installer, "SCR", "Old", saver));

    RunResult run = runSaverpack({"Ocean Waves.exe"}, folder, copy.program);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, ERROR +
                           "'Ocean Waves.exe' is a file, not a command: to pack it as a screen saver, use "
                           "saverpack scr --name \"Ocean Waves\" -o \"Ocean Waves Setup.exe\" \"Ocean Waves.exe\" "
                           "(see saverpack --help)\n");
    run = runSaverpack({"Old Setup.exe"}, folder, copy.program);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, ERROR +
                           "'Old Setup.exe' is a package, not a command: to see what it holds, use saverpack "
                           "inspect \"Old Setup.exe\"\n");
    EXPECT_FALSE(fs::exists(folder / "Ocean Waves Setup.exe"));

    run = runSaverpack({"notes.txt", "Ocean Waves.scr", "Old Setup.exe"}, folder, copy.program);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Wrote \"Ocean Waves Setup.exe\": installs \"Ocean Waves\" as Ocean Waves.scr, 3,000 bytes\n");
    EXPECT_EQ(run.err, ERROR +
                           "'notes.txt' was not packed: only a screen saver (.scr) or a player module (.ss) can "
                           "be dropped; for a screen saver under another extension, use saverpack scr --name "
                           "\"notes\" -o \"notes Setup.exe\" \"notes.txt\"\n" +
                           ERROR +
                           "'Old Setup.exe' was not packed: it is a package already (saverpack inspect 'Old "
                           "Setup.exe' shows what it holds); drop the .scr or .ss file it was made from\n");
    EXPECT_TRUE(readBytes(folder / "Ocean Waves Setup.exe") ==
                packager::buildPackage(copy.installer, "SCR", "Ocean Waves", saver));
}

TEST(DroppedFile, RefusedLikeAnyOtherInput) {
    InstalledCopy copy;
    const fs::path &folder = copy.folder.path();
    writeBytes(folder / "tiny.scr", {'h', 'i'});
    writeBytes(folder / "Twice.scr.scr", programBytes(100, 1));
    Snapshot before = snapshot(folder);
    RunResult run = runSaverpack({"tiny.scr"}, folder, copy.program);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ERROR +
                           "the payload 'tiny.scr' is not a Windows program (it does not begin with an \"MZ\" "
                           "header), but a screen saver must be one: give the .scr file itself, or use "
                           "\"saverpack mod\" for a module of the player\n");
    run = runSaverpack({"Twice.scr.scr"}, folder, copy.program);
    EXPECT_EQ(run.status, 1);
    // A drop has no --name: the fix is a new name for the file.
    EXPECT_EQ(run.err, ERROR +
                           "the display name 'Twice.scr' (the name of the file 'Twice.scr.scr') ends in '.scr', "
                           "but the installer adds \".scr\" itself; rename the file to 'Twice.scr'\n");
    run = runSaverpack({"missing.ss"}, folder, copy.program);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ERROR + "cannot read payload 'missing.ss': No such file or directory\n");
    EXPECT_EQ(snapshot(folder), before);
    // A file name with a character that shows nothing: where it is, and
    // what it is.
    writeBytes(folder / "Ocean\xE2\x80\x8BWaves.scr", programBytes(100, 1));
    before = snapshot(folder);
    run = runSaverpack({"Ocean\xE2\x80\x8BWaves.scr"}, folder, copy.program);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ERROR +
                           "the display name 'Ocean\xE2\x80\x8BWaves' (the name of the file "
                           "'Ocean\xE2\x80\x8BWaves.scr') has an invisible mark, U+200B (zero width space), at "
                           "byte 5, which would make the name show otherwise than its characters read: rename the "
                           "file without it\n");
    EXPECT_EQ(snapshot(folder), before);
}

// One refused packing. The fields fill a complete and well-formed command line, so what is refused
// is the name, the payload or the output. `error` again leaves out the prefix and the line break.
struct KindRefusal {
    const char *what;
    const char *command;
    std::string name;
    std::string payload;
    std::string output;
    std::string error;
};

TEST(KindChecks, RefusedWithTheFixAndNothingWritten) {
    const std::string tooLong =
        "the display name is 213 bytes long in UTF-8; a screen saver's name may have at most 147, so that it installs "
        "for the current user too: C:\\Users\\<user>\\AppData\\Local\\Programs\\Screen Savers\\XXXXXXXX\\<name>.scr "
        "and the control panel request for it must fit the installer's 255 bytes for a user name of up to 20 "
        "characters: shorten the name";
    const KindRefusal cases[] = {
        {"a screen saver named with its extension", "scr", "My Saver.scr", "saver.scr", "out.exe",
         "the display name 'My Saver.scr' ends in '.scr', but the installer adds \".scr\" itself; use --name "
         "'My Saver'"},
        {"in capitals", "scr", "My Saver.SCR", "saver.scr", "out.exe",
         "the display name 'My Saver.SCR' ends in '.SCR', but the installer adds \".scr\" itself; use --name "
         "'My Saver'"},
        {"a module named with its extension", "mod", "Night.Ss", "module.ss", "out.exe",
         "the display name 'Night.Ss' ends in '.Ss', but the installer adds \".ss\" itself; use --name 'Night'"},
        {"a module named as a screen saver", "mod", "Night.scr", "module.ss", "out.exe",
         "the display name 'Night.scr' ends in '.scr', but the installer adds \".ss\" itself; use --name 'Night'"},
        {"213 bytes: past the control panel request", "scr", std::string(213, 'n'), "saver.scr", "out.exe", tooLong},
        {"213 bytes in 71 three-byte characters", "scr",
         [] {
             std::string text;
             for (int i = 0; i < 71; ++i)
                 text += "\xE5\xA4\x9C";
             return text;
         }(),
         "saver.scr", "out.exe", tooLong},
        {"a 2-byte screen saver", "scr", "Tiny", "tiny.scr", "out.exe",
         "the payload 'tiny.scr' is not a Windows program (it does not begin with an \"MZ\" header), but a screen "
         "saver must be one: give the .scr file itself, or use \"saverpack mod\" for a module of the player"},
        {"MZ without PE", "scr", "Old", "dos.scr", "out.exe",
         "the payload 'dos.scr' is not a Windows program (there is no \"PE\" signature where byte 60 points), but "
         "a screen saver must be one: give the .scr file itself, or use \"saverpack mod\" for a module of the "
         "player"},
        {"PE offset past the end", "scr", "Far", "far.scr", "out.exe",
         "the payload 'far.scr' is not a Windows program (the PE header offset at byte 60 (5000) lies outside the "
         "file's start), but a screen saver must be one: give the .scr file itself, or use \"saverpack mod\" for "
         "a module of the player"},
        // A package given as the payload: installed, it would open its own
        // dialog each time Windows starts it. Known by its kind tag, or by
        // its integrity record under a tag this saverpack does not know.
        {"a package as a screen saver", "scr", "Waves", "Waves Setup.exe", "out.exe",
         "the payload 'Waves Setup.exe' is a package already (its DOS stub carries the kind tag \"SCR\"): "
         "installed, it would open its install dialog each time it is started; give the .scr file it was made "
         "from (saverpack inspect 'Waves Setup.exe' shows what it holds)"},
        {"a package as a module", "mod", "Night", "Night Setup.exe", "out.exe",
         "the payload 'Night Setup.exe' is a package already (its DOS stub carries the kind tag \"MOD\"): "
         "installed, it would open its install dialog each time it is started; give the .ss file it was made "
         "from (saverpack inspect 'Night Setup.exe' shows what it holds)"},
        {"a package of another kind, by its integrity record", "mod", "Night", "other.exe", "out.exe",
         "the payload 'other.exe' is a package already (its name field carries a package's integrity record): "
         "installed, it would open its install dialog each time it is started; give the .ss file it was made "
         "from (saverpack inspect 'other.exe' shows what it holds)"},
        {"a DLL as a screen saver", "scr", "Waves", "waves.dll", "out.exe",
         "the payload 'waves.dll' is a DLL (its PE header marks it IMAGE_FILE_DLL), which Windows cannot start as "
         "a screen saver: give the screen saver's program, the .scr file that its build makes"},
        {"bidirectional controls in the name", "scr",
         "Waves\xE2\x80\xAE"
         "exe.rcs",
         "saver.scr", "out.exe",
         "the display name 'Waves\xE2\x80\xAE"
         "exe.rcs' has an invisible mark, U+202E (right-to-left override), "
         "at byte 5, which would make the name show otherwise than its characters read: leave it out"},
        {"a direction mark in the name", "mod", "\xD8\xA8\xD8\x9C", "module.ss", "out.exe",
         "the display name '\xD8\xA8\xD8\x9C' has an invisible mark, U+061C (Arabic letter mark), at byte 2, "
         "which would make the name show otherwise than its characters read: leave it out"},
        {"a zero width space in the name", "scr", "Ocean\xE2\x80\x8BWaves", "saver.scr", "out.exe",
         "the display name 'Ocean\xE2\x80\x8BWaves' has an invisible mark, U+200B (zero width space), at byte 5, "
         "which would make the name show otherwise than its characters read: leave it out"},
        {"an unassigned invisible character in the name", "scr", "Ocean\xE2\x81\xA5", "saver.scr", "out.exe",
         "the display name 'Ocean\xE2\x81\xA5' has an invisible mark, U+2065 (an invisible format character), at "
         "byte 5, which would make the name show otherwise than its characters read: leave it out"},
        {"standard output", "scr", "Waves", "saver.scr", "-",
         "the output '-' would be a file named '-': saverpack writes packages to files only; name the package, "
         "e.g. -o \"Ocean Waves Setup.exe\" (or -o ./- for a file really named '-')"},
        {"standard output, for a module", "mod", "Waves", "module.ss", "-",
         "the output '-' would be a file named '-': saverpack writes packages to files only; name the package, "
         "e.g. -o \"Ocean Waves Setup.exe\" (or -o ./- for a file really named '-')"},
    };
    for (const KindRefusal &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeBytes(folder / "installer.exe", makeInstaller());
        writeBytes(folder / "saver.scr", programBytes(400, 1));
        writeBytes(folder / "module.ss", patternBytes(400, 1));
        writeBytes(folder / "tiny.scr", {'h', 'i'});
        Bytes dos = programBytes(400, 1);
        dos[0x40] = 'N';
        writeBytes(folder / "dos.scr", dos);
        Bytes far = programBytes(400, 1);
        far[60] = 0x88, far[61] = 0x13; // 5000
        writeBytes(folder / "far.scr", far);
        Bytes installer = makeInstaller();
        writeBytes(folder / "Waves Setup.exe", packager::buildPackage(installer, "SCR", "Waves", programBytes(400, 2)));
        writeBytes(folder / "Night Setup.exe", packager::buildPackage(installer, "MOD", "Night", {1, 2, 3}));
        Bytes other = packager::buildPackage(installer, "MOD", "Night", {1, 2, 3});
        std::copy_n("RMV", 3, other.begin() + 84);
        writeBytes(folder / "other.exe", other);
        Bytes dll = programBytes(400, 3);
        dll[0x57] |= 0x20; // IMAGE_FILE_DLL
        writeBytes(folder / "waves.dll", dll);
        Snapshot before = snapshot(folder.path());
        RunResult run = runSaverpack(
            {c.command, "--name", c.name, "--installer", "installer.exe", "-o", c.output, c.payload}, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, ERROR + c.error + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

TEST(KindChecks, WhatTheRefusalsLetThrough) {
    ScratchFolder folder;
    Bytes installer = makeInstaller();
    writeBytes(folder / "installer.exe", installer);
    writeBytes(folder / "tiny.ss", {'h', 'i'});
    writeBytes(folder / "saver.scr", programBytes(400, 1));
    // A module need not be a program; a dot inside the name is fine; "./-"
    // is a file really named "-"; an output without .exe is written, with
    // a warning.
    RunResult run = runSaverpack(
        {"mod", "--name", "v1.scr edition", "--installer", "installer.exe", "-o", "./-", "tiny.ss"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "saverpack: warning: the package './-' does not end in .exe, and Windows runs it only under "
              "a name that does: rename it to end in .exe\n");
    EXPECT_TRUE(readBytes(folder / "-") == packager::buildPackage(installer, "MOD", "v1.scr edition", {'h', 'i'}));
    run = runSaverpack({"scr", "--name", "Waves", "--installer", "installer.exe", "-o", "Waves Setup.EXE", "saver.scr"},
                       folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "any letter case of .exe";
}

// Inputs that pack, but not as the maker may think: each is packed, with
// one warning line that says why and what to do.
TEST(KindChecks, WarnsOfWhatPacksButMayNotWorkAsMeant) {
    Bytes arm = programBytes(400, 4);
    arm[0x44] = 0x64, arm[0x45] = 0xAA; // ARM64
    Bytes i386 = programBytes(400, 4);
    i386[0x44] = 0x4C, i386[0x45] = 0x01;
    Bytes placeholder = makeInstaller();
    const std::string page = "http://www.example.com/DownloadSCR.htm";
    std::copy(page.begin(), page.end(), placeholder.begin() + 0x400);
    const struct {
        const char *what;
        const char *command;
        std::string name;
        Bytes installer;
        Bytes payload;
        std::string warning; // empty: none
    } cases[] = {
        {"an ARM64 screen saver", "scr", "Arm", makeInstaller(), arm,
         "the screen saver 'payload.bin' is built for ARM64, so it runs only on Windows computers that run ARM64 "
         "programs; build it for x64 (or x86) to run on every Windows PC"},
        {"an x86 screen saver runs on every Windows PC", "scr", "Old", makeInstaller(), i386, ""},
        {"an empty name",
         "mod",
         "",
         makeInstaller(),
         {1},
         "the display name is empty, so the package installs a file named '.ss' and shows no name in its dialog: "
         "give one with --name"},
        {"a module with the placeholder download page",
         "mod",
         "Night",
         placeholder,
         {1},
         "the installer 'installer.exe' sends users without the player to the placeholder download page " + page +
             "; build one with your page (cmake --preset windows -DDOWNLOAD_PAGE_URL=http://your.site/"
             "DownloadSCR.htm && cmake --build --preset windows --target installer) and give it with --installer"},
        {"a screen saver needs no download page", "scr", "Waves", placeholder, programBytes(400, 4), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeBytes(folder / "installer.exe", c.installer);
        writeBytes(folder / "payload.bin", c.payload);
        RunResult run =
            runSaverpack({c.command, "--name", c.name, "--installer", "installer.exe", "-o", "out.exe", "payload.bin"},
                         folder.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.warning.empty() ? "" : "saverpack: warning: " + c.warning + "\n");
        EXPECT_TRUE(
            readBytes(folder / "out.exe") ==
            packager::buildPackage(c.installer, std::string(c.command) == "scr" ? "SCR" : "MOD", c.name, c.payload));
    }
}

TEST(Output, AnyNameTheFileSystemTakesAndTheModeOfTheOneReplaced) {
    ScratchFolder folder;
    Bytes installer = makeInstaller();
    writeBytes(folder / "installer.exe", installer);
    writeBytes(folder / "module.ss", {7});
    // 255 bytes, the longest file name: the temporary name must not grow
    // with it.
    std::string longest = std::string(251, 'p') + ".exe";
    RunResult run = runSaverpack({"mod", "--name", "Long", "--installer", "installer.exe", "-o", longest, "module.ss"},
                                 folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readBytes(folder / longest) == packager::buildPackage(installer, "MOD", "Long", {7}));
    // The installer, the module and the package. A temporary file left behind would make a fourth
    // entry.
    EXPECT_EQ(snapshot(folder.path()).size(), 3u) << "no temporary file left";

    // 0751 and 0600 differ from what a new file usually gets, so a package that was simply created
    // anew would be noticed.
    for (fs::perms mode : {fs::perms(0751), fs::perms(0600), fs::perms(0644)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Written anew each time, so that every round replaces a file that is clearly not a
        // package.
        writeBytes(folder / "out.exe", Bytes(10, 'o'));
        // Set after the writing, and as an exact mode, so it does not depend on the umask or on
        // the round before.
        fs::permissions(folder / "out.exe", mode);
        run = runSaverpack({"mod", "--name", "Kept", "--installer", "installer.exe", "-o", "out.exe", "module.ss"},
                           folder.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(readBytes(folder / "out.exe") == packager::buildPackage(installer, "MOD", "Kept", {7}));
        // Checked together with the contents above: the file must be a new package under the old
        // mode.
        EXPECT_EQ(fs::status(folder / "out.exe").permissions(), mode);
    }
}

// The system calls themselves, seen through strace: the temporary file has
// the short fixed stem, and it is flushed to the disk before it is renamed
// into the output's place.
TEST(Output, TheTemporaryFileIsFlushedBeforeTheRename) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    ScratchFolder folder;
    ScratchFolder logs;
    writeBytes(folder / "installer.exe", makeInstaller());
    writeBytes(folder / "saver.scr", programBytes(100000, 4));
    fs::path log = logs / "trace";
    // LeakSanitizer cannot work under a tracer.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    RunResult run = runSaverpack({"-f", "-qq", "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2", "-o",
                                  log.string(), SAVERPACK_EXE, "scr", "--name", "Waves", "--installer", "installer.exe",
                                  "-o", "Waves Setup.exe", "saver.scr"},
                                 folder.path(), "/usr/bin/strace");
    unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(log);
    std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch created;
    ASSERT_TRUE(std::regex_search(
        trace, created,
        std::regex(R"re(openat\(AT_FDCWD, "(\.saverpack-[0-9a-f]{8}\.tmp\.exe)", [^)]*O_CREAT[^)]*\) = (\d+))re")))
        << trace;
    std::string temporary = created[1], descriptor = created[2];
    std::size_t flushed = trace.find("fsync(" + descriptor + ")", created.position(0));
    std::size_t renamed = trace.find("rename(\"" + temporary + "\", \"Waves Setup.exe\") = 0");
    ASSERT_NE(renamed, std::string::npos) << trace;
    ASSERT_NE(flushed, std::string::npos) << trace;
    EXPECT_LT(flushed, renamed);
    EXPECT_TRUE(std::regex_search(trace, std::regex("fsync\\(" + descriptor + "\\) +\\= 0"))) << trace;
}

} // namespace
