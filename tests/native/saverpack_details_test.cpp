// The package details as a maker gives them: saverpack writes the publisher
// and the version after the display name's NUL, inspect shows them and says
// why broken ones make a package damaged, and every bad publisher, version,
// or name that no longer fits beside them is refused with one line, a
// status, and nothing written.
#include <gtest/gtest.h>

#include "packager/package_format.h"
#include "tests/native/saverpack_support.h"

namespace {

using namespace saverpack_test;
using Arguments = std::vector<std::string>;
using packager::Details;

std::string repeat(const std::string &text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

const std::string LONGEST_VERSION = "65535.65535.65535.65535";

// scr or mod with the scene's installer, payload and output, then `more`.
Arguments packWith(const std::string &command, const std::string &name, const Arguments &more) {
    Arguments arguments{command, "--name", name, "--installer", "installer.exe", "-o", "out.exe"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back("payload.bin");
    return arguments;
}

Arguments detailsArguments(const Details &details) {
    Arguments arguments;
    if (!details.publisher.empty())
        arguments.insert(arguments.end(), {"--publisher", details.publisher});
    if (!details.version.empty())
        arguments.insert(arguments.end(), {"--package-version", details.version});
    return arguments;
}

struct PackCase {
    const char *what;
    const char *command;
    std::string name;
    Details details;
};

TEST(Details, PackedAfterTheNameAndShownByInspect) {
    const PackCase cases[] = {
        {"both", "scr", "Ocean Waves", {"Example Studio", "1.2.0"}},
        {"a publisher only", "mod", "Night Sky", {"Example Studio", ""}},
        {"a version only", "scr", "Ocean Waves", {"", "2026.1"}},
        {"characters no file name may hold, in any script",
         "mod",
         "Night Sky",
         {"\xC3\x89tudes & S\xC3\xB6hne <b> / \"Ltd.\" \xE5\xA4\x9C\xE7\xA9\xBA", "7"}},
        {"leading zeros, stored as given", "scr", "Ocean Waves", {"Example Studio", "01.002"}},
        // 149 + 1 + 64 + 1 + 23 + 1: bytes 0-238 exactly.
        {"the longest details beside the longest name they leave",
         "mod",
         std::string(149, 'm'),
         {repeat("\xC3\xA4", 32), LONGEST_VERSION}},
        // 64 + 1 + 23 + 1 = 89 bytes leave 149, more than a screen saver's own limit.
        {"a screen saver's longest name beside the longest details",
         "scr",
         std::string(147, 's'),
         {std::string(64, 'p'), LONGEST_VERSION}},
    };
    for (const PackCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        Bytes installer = makeInstaller();
        bool screenSaver = std::string(c.command) == "scr";
        Bytes payload = screenSaver ? programBytes(300, 4) : patternBytes(300, 4);
        writeBytes(folder / "installer.exe", installer);
        writeBytes(folder / "payload.bin", payload);
        RunResult packed = runSaverpack(packWith(c.command, c.name, detailsArguments(c.details)), folder.path());
        ASSERT_EQ(packed.status, 0) << packed.err;
        EXPECT_EQ(packed.err, "");
        std::string tag = screenSaver ? "SCR" : "MOD";
        Bytes package = readBytes(folder / "out.exe");
        EXPECT_TRUE(package == packager::buildPackage(installer, tag, c.name, payload, c.details))
            << "the package differs from buildPackage's";

        RunResult shown = runSaverpack({"inspect", "out.exe"}, folder.path());
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.out, inspectText(tag, c.name, installer.size(), payload, screenSaver, c.details));
    }
}

struct Refusal {
    std::string what;
    Arguments arguments;
    int status;
    std::string error; // the whole line after "saverpack: error: "
};

const char *const LEAVE_OUT = ": leave it out";
const char *const NOT_UTF8 = " begins no well-formed character (the publisher is stored in UTF-8, so give it in UTF-8)";
const char *const VERSION_FORM =
    "' is not 1 to 4 numbers of 0-65535 (at most five digits each) joined by dots, like a "
    "Windows file version: give e.g. --package-version 1.2.0";
const char *const SHORTEN =
    " for the name beside the payload's integrity record: shorten the name, the publisher or "
    "the version";

std::vector<Refusal> refusals() {
    std::vector<Refusal> cases = {
        // The publisher's length, in bytes of UTF-8 and not in characters.
        {"a publisher of 65 bytes", packWith("scr", "n", {"--publisher", std::string(65, 'p')}), 1,
         "the publisher is 65 bytes long in UTF-8; a publisher may have at most 64: shorten it"},
        {"33 two-byte characters", packWith("mod", "n", {"--publisher", repeat("\xC3\xA4", 33)}), 1,
         "the publisher is 66 bytes long in UTF-8; a publisher may have at most 64: shorten it"},
        // Its characters, each with the byte where it goes wrong.
        {"a tab", packWith("scr", "n", {"--publisher", "Tab\there"}), 1,
         "the publisher 'Tab\\x09here' has a control character, U+0009, at byte 3" + std::string(LEAVE_OUT)},
        {"DEL", packWith("scr", "n", {"--publisher", "Studio\x7F"}), 1,
         "the publisher 'Studio\\x7F' has a control character, U+007F, at byte 6" + std::string(LEAVE_OUT)},
        {"a C1 control after a two-byte character", packWith("scr", "n", {"--publisher", "\xCE\xA9\xC2\x85"}), 1,
         "the publisher '\xCE\xA9\\xC2\\x85' has a control character, U+0085, at byte 2" + std::string(LEAVE_OUT)},
        {"code page 1252", packWith("mod", "n", {"--publisher", "Caf\xE9"}), 1,
         "the publisher 'Caf\\xE9' is not valid UTF-8: byte 3 (0xE9)" + std::string(NOT_UTF8)},
        {"an overlong form", packWith("mod", "n", {"--publisher", "\xC0\xAF"}), 1,
         "the publisher '\\xC0\\xAF' is not valid UTF-8: byte 0 (0xC0)" + std::string(NOT_UTF8)},
        {"a right-to-left override",
         packWith("scr", "n",
                  {"--publisher",
                   "abc\xE2\x80\xAE"
                   "fed"}),
         1,
         "the publisher 'abc\xE2\x80\xAE"
         "fed' has an invisible mark, U+202E (right-to-left override), at byte 3, "
         "which would make it show otherwise than its characters read: leave it out"},
        {"an isolate", packWith("scr", "n", {"--publisher", "x\xE2\x81\xA7y"}), 1,
         "the publisher 'x\xE2\x81\xA7y' has an invisible mark, U+2067 (right-to-left isolate), at byte 1, which "
         "would make it show otherwise than its characters read: leave it out"},
        {"a zero width space",
         packWith("scr", "n",
                  {"--publisher",
                   "Wave\xE2\x80\x8B"
                   "Works"}),
         1,
         "the publisher 'Wave\xE2\x80\x8B"
         "Works' has an invisible mark, U+200B (zero width space), at byte 4, "
         "which would make it show otherwise than its characters read: leave it out"},

        // The command line: status 2.
        {"an empty publisher", packWith("scr", "n", {"--publisher", ""}), 2,
         "--publisher is empty: give a value, or leave the option out (see saverpack scr --help)"},
        {"an empty version", packWith("mod", "n", {"--package-version="}), 2,
         "--package-version is empty: give a value, or leave the option out (see saverpack mod --help)"},
        {"a publisher given twice", packWith("scr", "n", {"--publisher", "A", "--publisher", "B"}), 2,
         "--publisher is given twice: give it once (see saverpack scr --help)"},
        {"a publisher of two words without quotes", packWith("scr", "n", {"--publisher", "Example", "Studio"}), 2,
         "unexpected argument 'Studio' after --publisher 'Example': a publisher with spaces must be quoted, as in "
         "--publisher \"Example Studio\" (see saverpack scr --help)"},
        {"a version without its value",
         {"mod", "--name", "n", "-o", "out.exe", "payload.bin", "--package-version"},
         2,
         "--package-version needs a value after it: give the version, e.g. --package-version 1.2.0 (see "
         "saverpack mod --help)"},

        // A name that fits alone, but not beside the details: the bytes left.
        {"the longest module name and a publisher",
         packWith("mod", std::string(205, 'm'), {"--publisher", std::string(64, 'p')}), 1,
         "the display name is 205 bytes long in UTF-8, but the publisher takes 66 bytes of the name field "
         "with the NULs, which leaves 172" +
             std::string(SHORTEN)},
        {"a module name one byte over what the longest details leave",
         packWith("mod", std::string(150, 'm'),
                  {"--publisher", std::string(64, 'p'), "--package-version", LONGEST_VERSION}),
         1,
         "the display name is 150 bytes long in UTF-8, but the publisher and the package version take 89 bytes "
         "of the name field with the NULs, which leaves 149" +
             std::string(SHORTEN)},
        {"a module name one byte over what 34 bytes of details leave",
         packWith("mod", std::string(205, 'm'), {"--publisher", std::string(32, 'p')}), 1,
         "the display name is 205 bytes long in UTF-8, but the publisher takes 34 bytes of the name field with "
         "the NULs, which leaves 204" +
             std::string(SHORTEN)},
        // The name's own rules come first.
        {"a bad name and a bad version", packWith("scr", "Snow|Flake", {"--package-version", "x"}), 1,
         "the display name 'Snow|Flake' has '|' at byte 4: a file name cannot hold any of < > : \" / \\ | ? *"},
    };
    // The version's form.
    for (const char *version :
         {"1.", ".1", "1..2", "1.2.3.4.5", "65536", "1.65536", "000001", "v1.0", "1.0-beta", " 1", "1,2", "1.2.3.4a"})
        cases.push_back({std::string("the version ") + version, packWith("mod", "n", {"--package-version", version}), 1,
                         "the package version '" + std::string(version) + VERSION_FORM});
    return cases;
}

void expectRefused(const Refusal &r, const ScratchFolder &folder) {
    Snapshot before = snapshot(folder.path());
    RunResult run = runSaverpack(r.arguments, folder.path());
    EXPECT_EQ(run.status, r.status);
    EXPECT_EQ(run.err, "saverpack: error: " + r.error + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(folder.path()), before) << "something was written";
}

TEST(Details, RefusedWithTheRuleBrokenAndNothingWritten) {
    for (const Refusal &r : refusals()) {
        SCOPED_TRACE(r.what);
        ScratchFolder folder;
        writeBytes(folder / "installer.exe", makeInstaller());
        writeBytes(folder / "payload.bin", programBytes(500, 1));
        expectRefused(r, folder);
        // Once more with an output of before, which must survive.
        writeBytes(folder / "out.exe", Bytes(1000, 'p'));
        expectRefused(r, folder);
    }
}

// A package whose name field holds `texts` in bytes 0-238, its integrity
// record still whole: as saverpack would never write it.
Bytes withTexts(const Bytes &installer, const std::string &texts, const Bytes &payload) {
    Bytes package = packager::buildPackage(installer, "SCR", "Waves", payload);
    std::fill_n(package.begin() + installer.size(), 239, 0);
    std::copy(texts.begin(), texts.end(), package.begin() + installer.size());
    return package;
}

TEST(Details, InspectSaysWhyBrokenDetailsMakeAPackageDamaged) {
    using namespace std::string_literals;
    const struct {
        const char *what;
        std::string texts;
        std::string error; // after "is a damaged package: "
    } cases[] = {
        {"a publisher of 65 bytes",
         "Waves\0"s + std::string(65, 'p') +
             "\0"s
             "1\0"s,
         "its publisher (after the display name) is 65 bytes long, more than the 64 allowed"},
        {"a control character",
         "Waves\0P\x01ub\0"s
         "1\0"s,
         "its publisher 'P\\x01ub' has a control character, U+0001, at byte 1"},
        {"not UTF-8", "Waves\0Caf\xE9\0"s,
         "its publisher 'Caf\\xE9' is not valid UTF-8: byte 3 (0xE9) begins no "
         "well-formed character"},
        {"a bidirectional control", "Waves\0ab\xE2\x80\xAE\0"s,
         "its publisher 'ab\xE2\x80\xAE' has an invisible mark, U+202E (right-to-left override), at byte 2"},
        {"a right-to-left mark", "Waves\0ab\xE2\x80\x8F\0"s,
         "its publisher 'ab\xE2\x80\x8F' has an invisible mark, U+200F (right-to-left mark), at byte 2"},
        {"a version of another form",
         "Waves\0Pub\0"s
         "1.x\0"s,
         "its package version '1.x' is not 1 to 4 numbers of 0-65535 (at most five digits each) joined by dots"},
        {"a version without its NUL", "Waves\0P\0"s + std::string(239 - 8, '1'),
         "its details after the display name (the publisher and the package version) have no NUL before its "
         "integrity record (in bytes 0-238)"},
        {"bytes after the version",
         "Waves\0P\0"s
         "1\0"s +
             std::string(190, '\0') + "x",
         "its name field holds a byte other than zero at byte 200, after the package version's NUL, where only "
         "zero fill may be"},
    };
    Bytes installer = makeInstaller();
    Bytes payload{1, 2, 3};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        Bytes package = withTexts(installer, c.texts, payload);
        writeBytes(folder / "p.exe", package);
        RunResult run = runSaverpack({"inspect", "p.exe"}, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "saverpack: error: 'p.exe' is a damaged package: " + c.error + ", so the installer refuses it\n");
        EXPECT_EQ(run.out, "");
        // The library's reader says the same.
        std::string reason;
        EXPECT_FALSE(packager::readPackage(package, &reason));
        EXPECT_EQ(reason, "damaged: " + c.error + ", so the installer refuses it");
    }

    // Well-formed details written by hand read as saverpack's own.
    ScratchFolder folder;
    writeBytes(folder / "p.exe", withTexts(installer,
                                           "Waves\0Pub\0"s
                                           "1.0\0"s,
                                           payload));
    RunResult run = runSaverpack({"inspect", "p.exe"}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, inspectText("SCR", "Waves", installer.size(), payload, false, {"Pub", "1.0"}));
}

// Before the integrity record, the name field held anything after the name's
// NUL: such a package has no details, whatever follows, and is not damaged.
TEST(Details, AnOlderPackageHasNone) {
    using namespace std::string_literals;
    Bytes installer = makeInstaller();
    Bytes payload{1, 2, 3};
    Bytes package = packager::buildOlderPackage(installer, "SCR", "Waves", payload);
    const std::string after =
        "\0Pub\0"s
        "1.x\0junk"s;
    std::copy(after.begin(), after.end(), package.begin() + installer.size() + 5);
    ScratchFolder folder;
    writeBytes(folder / "p.exe", package);
    RunResult run = runSaverpack({"inspect", "p.exe"}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nname:           Waves\npublisher:      none\nversion:        none\n"), std::string::npos)
        << run.out;
}

// A file given alone has no details to give: packed as before.
TEST(Details, AFileGivenAloneIsPackedWithout) {
    ScratchFolder folder;
    Bytes installer = makeInstaller();
    Bytes payload = programBytes(300, 2);
    writeBytes(folder / "installer.exe", installer);
    writeBytes(folder / "Waves.scr", payload);
    fs::path program = folder / "saverpack";
    fs::copy_file(SAVERPACK_EXE, program);
    RunResult run = runSaverpack({"Waves.scr"}, folder.path(), program);
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes package = readBytes(folder / "Waves Setup.exe");
    EXPECT_TRUE(package == packager::buildPackage(installer, "SCR", "Waves", payload));
    std::string reason;
    auto info = packager::readPackage(package, &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_TRUE(info->details.empty());
}

} // namespace
