// The saverpack program as a user runs it: the packages it makes are the
// library's, byte for byte; inspect reads them back; every bad input is
// refused with one line, a status, and nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/remover_image.h"
#include "packager/package_format.h"
#include "packager/package_inspect.h"
#include "packager/package_writer.h"
#include "tests/native/saverpack_support.h"

namespace {

using namespace saverpack_test;
using Arguments = std::vector<std::string>;

// 3145745 as "3,145,745": the test's own spelling of the success line's size.
std::string grouped(std::size_t value) {
    std::string digits = std::to_string(value), out;
    // A comma goes before digit i when the digits from there to the end are a multiple of three.
    // 3145745 has 7 digits, so commas fall at i = 1 (6 left) and i = 4 (3 left). The i > 0 test
    // keeps 777 from becoming ",777".
    for (std::size_t i = 0; i < digits.size(); ++i)
        out += (i > 0 && (digits.size() - i) % 3 == 0 ? "," : "") + std::string(1, digits[i]);
    return out;
}

// Makes names out of multi-byte characters, which std::string's own count constructor cannot do,
// as it repeats a single byte. A count of zero gives an empty string.
std::string repeat(const std::string &text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// Text read as words: each run of spaces and line ends as one space, for
// help that wraps its lines wherever a path of the build tree ends them.
std::string words(const std::string &text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (c == ' ' || c == '\n') {
            // A gap counts only once something has been written, so leading spaces vanish. One at
            // the end vanishes too, since the space is written just before the next character that
            // is not a space: " a \n b " gives "a b".
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

// One set of inputs that must pack. `warned` marks the long-name warning alone; the empty name has
// a warning of its own, which the test tells from the name itself.
struct PackCase {
    const char *what;
    const char *command;
    std::string name; // as given, and as stored: UTF-8
    std::size_t installerSize;
    std::size_t payloadSize;
    bool warned = false; // a module name long enough for the folder warning
};

// Each case is packed by the program and then built again in memory by buildPackage from the same
// inputs. The file must equal that result, and inspect must then print what inspectText expects
// for those inputs.
TEST(Packing, GivesTheLibrarysBytesAndInspectReadsThemBack) {
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // in one piece, the 'c' of "chtliche" would become part of \xA4.
    const std::string umlaut =
        "N\xC3\xA4"
        "chtliche Wellen";
    const std::string night = "\xE5\xA4\x9C";    // 夜, three bytes
    const std::string wave = "\xF0\x9F\x8C\x8A"; // an emoji, four bytes
    // The long names sit exactly on the limits, which count bytes and not characters: 102 * 2 + 1
    // and 68 * 3 + 1 are both 205 for a module, 73 * 2 + 1 and 36 * 4 + 3 are both 147 for a
    // screen saver. The refusals further down take up at 206 and 148. The 188 and 189 byte names
    // are the two sides of the folder warning.
    const PackCase cases[] = {
        {"screen saver", "scr", "Ocean Waves", 4096, 1000},
        {"module", "mod", "Ocean Waves", 4096, 1000},
        {"screen saver, umlaut", "scr", umlaut, 4096, 777},
        {"module, umlaut", "mod", umlaut, 4096, 777},
        {"Cyrillic", "mod", "\xD0\x9D\xD0\xBE\xD1\x87\xD0\xBD\xD0\xBE\xD0\xB5 \xD0\xBD\xD0\xB5\xD0\xB1\xD0\xBE", 4096,
         10},
        {"Greek", "mod", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", 4096, 10},
        {"Japanese, whose code page 932 bytes hold a backslash", "scr", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88", 4096,
         100},
        {"an emoji", "scr", wave + " Waves", 4096, 100},
        {"only the start of a device name", "mod", "CONSOLE", 4096, 10},
        {"a device name's letters and a number past 9", "scr", "COM10", 4096, 100},
        {"empty name", "scr", "", 4096, 100},
        {"longest module name: 205 bytes, in 102 two-byte characters and one byte", "mod",
         repeat("\xC3\xA4", 102) + "x", 4096, 10, true},
        {"longest module name in three-byte characters: 68 of them and one byte, 205 bytes", "mod",
         repeat(night, 68) + "x", 4096, 10, true},
        {"longest screen saver name: 147 bytes, in 73 two-byte characters and one byte", "scr",
         repeat("\xC3\xA4", 73) + "x", 4096, 100},
        {"longest screen saver name in four-byte characters: 36 of them and three bytes, 147 bytes", "scr",
         repeat(wave, 36) + "xyz", 4096, 100},
        {"the longest module name without the folder warning: 188 bytes", "mod", std::string(188, 'm'), 4096, 10},
        {"one byte more warns", "mod", std::string(189, 'm'), 4096, 10, true},
        {"empty payload", "mod", "Empty", 4096, 0},
        // Beyond the installer's head that the checks read, and beyond one
        // copy buffer, by odd amounts.
        {"large installer and payload", "scr", "Big", 100 * 1024 + 3, 3 * 1024 * 1024 + 17},
    };
    for (const PackCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since the count of entries further down expects just this
        // case's two inputs and its package.
        ScratchFolder folder;
        PeShape shape;
        shape.size = c.installerSize;
        Bytes installer = makeInstaller(shape);
        bool screenSaver = std::string(c.command) == "scr";
        // The flag that picks the payload's maker also goes to inspectText as its last argument.
        // That argument follows the payload and not the tag: the test of older names passes false
        // with the tag SCR and a payload of one byte.
        Bytes payload = screenSaver ? programBytes(c.payloadSize, 9) : patternBytes(c.payloadSize, 9);
        writeBytes(folder / "installer.exe", installer);
        writeBytes(folder / "payload.bin", payload);
        // The name is an argument of its own, so the empty name reaches the program as an empty
        // argument after --name and not as a missing one. The file names are relative, and the
        // messages repeat them as given.
        Arguments pack{c.command, "--name", c.name, "--installer", "installer.exe", "-o", "out.exe", "payload.bin"};
        RunResult packed = runSaverpack(pack, folder.path());
        // ASSERT ends the whole test and not just this case: without a package, the reads of
        // out.exe below would have nothing to compare.
        ASSERT_EQ(packed.status, 0) << packed.err;
        // rfind with position 0 finds the text only at the very start, so this checks how the
        // warning begins and leaves its remainder open. The number in it is the name's size in
        // bytes. The other two branches compare the whole of stderr, so an unexpected extra
        // warning fails there.
        if (c.warned)
            EXPECT_EQ(packed.err.rfind("saverpack: warning: the display name is " + std::to_string(c.name.size()) +
                                           " bytes long, so the module's path <folder><name>.ss fits",
                                       0),
                      0u)
                << packed.err;
        else if (c.name.empty())
            EXPECT_EQ(packed.err,
                      "saverpack: warning: the display name is empty, so the package installs a file "
                      "named '.scr' and shows no name in its dialog: give one with --name\n");
        else
            EXPECT_EQ(packed.err, "");
        std::string tag = screenSaver ? "SCR" : "MOD";
        // The success line: what was written, what it installs as, how big.
        EXPECT_EQ(packed.out, "Wrote \"out.exe\": installs \"" + c.name + "\" as " + c.name +
                                  (screenSaver ? ".scr, " : ".ss, ") + grouped(payload.size()) + " bytes\n");
        // The comparison is made inside EXPECT_TRUE, so a failure prints the short message and not
        // the contents of two byte vectors, which in the largest case hold over 3 MiB each.
        Bytes expected = packager::buildPackage(installer, tag, c.name, payload);
        EXPECT_TRUE(readBytes(folder / "out.exe") == expected) << "the package differs from buildPackage's";
        Snapshot entries = snapshot(folder.path());
        EXPECT_EQ(entries.size(), 3u) << "only the inputs and the package, no temporary file";

        RunResult shown = runSaverpack({"inspect", "out.exe"}, folder.path());
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.out, inspectText(tag, c.name, c.installerSize, payload, screenSaver));
    }
}

TEST(Packing, ReplacesAnExistingOutput) {
    ScratchFolder folder;
    Bytes installer = makeInstaller();
    writeBytes(folder / "installer.exe", installer);
    writeBytes(folder / "payload.bin", {1, 2, 3});
    // The old output is much longer than the new package, which takes 4096 + 255 + 3 = 4354 bytes.
    // Writing over it without cutting it short would leave a tail of 'o' bytes and fail the
    // comparison.
    writeBytes(folder / "out.exe", Bytes(100000, 'o'));
    RunResult run = runSaverpack(
        {"mod", "--name", "Stars", "--installer", "installer.exe", "-o", "out.exe", "payload.bin"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readBytes(folder / "out.exe") == packager::buildPackage(installer, "MOD", "Stars", {1, 2, 3}));
    EXPECT_EQ(snapshot(folder.path()).size(), 3u);
}

// The files every refusal case may use. Sizes of the sparse payloads are
// chosen against the 4096-byte installer and the 255-byte name field.
void makeScene(const ScratchFolder &folder) {
    Bytes installer = makeInstaller();
    writeBytes(folder / "installer.exe", installer);
    writeBytes(folder / "payload.bin", programBytes(500, 1));
    // A second name for the same file. Comparing paths, even resolved ones, cannot tell that
    // link.bin is the payload; the case that uses it as the output needs the files themselves
    // compared.
    fs::create_hard_link(folder / "payload.bin", folder / "link.bin");
    fs::create_directory(folder / "folder");
    // ASSERT macros return without a value when they fail, so they compile only in a function that
    // returns void. makeScene must stay one while it uses them.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    writeBytes(folder / "locked.bin", {1});
    // Without permission bits the owner cannot open the file, but the superuser still can, which
    // is why the case that uses it sets needsNonRoot.
    fs::permissions(folder / "locked.bin", fs::perms::none);

    writeBytes(folder / "text.exe", Bytes(300, 'x'));
    Bytes farPe = installer;
    // The offset is stored with its low byte first: A0 86 01 reads as 0x0186A0, which is 100000
    // and far past the end of the 4096-byte installer. The refusal quotes this number, so the two
    // change together.
    farPe[60] = 0xA0, farPe[61] = 0x86, farPe[62] = 0x01; // 100,000
    writeBytes(folder / "far-pe.exe", farPe);
    Bytes noPe = installer;
    // The test installer's PE header starts at 0x80, where byte 60 points. Changing its first
    // letter breaks the signature and leaves the offset itself valid, so the refusal comes from
    // the signature check and not from the one before.
    noPe[0x80] = 'N';
    writeBytes(folder / "no-pe.exe", noPe);
    // Packing puts the kind tag and the payload offset over the DOS stub text at bytes 84 to 93. A
    // package used as an installer therefore lacks that text, and the refusal rests on this.
    writeBytes(folder / "package.exe", packager::buildPackage(installer, "SCR", "Old", {9}));
    PeShape checksum;
    // The refusal prints this value padded to eight hex digits, as 0x0001F00D.
    checksum.checksum = 0x1F00D;
    writeBytes(folder / "checksum.exe", makeInstaller(checksum));
    PeShape signedShape;
    signedShape.certificateOffset = 0x1000;
    // 0x200 is the 512 bytes that the refusal of a signed installer quotes.
    signedShape.certificateSize = 0x200;
    writeBytes(folder / "signed.exe", makeInstaller(signedShape));

    // Creates an empty file and then sets its length. On a file system with sparse files this
    // takes almost no disk space, so payloads of 2 and 4 GiB can be made anew for each refusal
    // case.
    auto sparse = [&](const char *name, std::uint64_t size) {
        writeBytes(folder / name, {});
        fs::resize_file(folder / name, size);
    };
    const std::uint64_t limit = packager::PACKAGE_SIZE_LIMIT;
    // A package is the installer, the 255-byte name field and the payload. With 4096 bytes of
    // installer this payload makes it 2147483647 bytes, the largest size allowed; the next file is
    // one byte longer and reaches 2147483648 exactly, which is refused.
    sparse("just-fits.bin", limit - 1 - 4096 - 255);
    sparse("too-big.bin", limit - 4096 - 255);
    // Cut to 32 bits this size would be 10 and look harmless. The message must give the full sum:
    // 4294967306 + 4096 + 255 = 4294971657.
    sparse("wraps.bin", (std::uint64_t(1) << 32) + 10);
}

// The arguments of a complete scr call, where a case changes just the part it is about. The
// command must stay first, because packModule replaces element 0, and the output must follow a
// plain "-o", because outputOf looks for that spelling.
Arguments pack(const std::string &name, const std::string &payload = "payload.bin",
               const std::string &output = "out.exe", const std::string &installer = "installer.exe") {
    return {"scr", "--name", name, "--installer", installer, "-o", output, payload};
}

Arguments packModule(const std::string &name) {
    Arguments arguments = pack(name);
    arguments[0] = "mod";
    return arguments;
}

std::string outputOf(const Arguments &arguments) {
    // The test is written i + 1 < size() because size() - 1 would wrap around for the case without
    // arguments. It also keeps a "-o" in last place from reading past the end.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "-o")
            return arguments[i + 1];
    return "";
}

// One call that must fail, run in the folder that makeScene fills. `error` leaves out the
// "saverpack: error: " prefix and the line end, which expectRefused adds or checks itself.
struct Refusal {
    const char *what;
    Arguments arguments;
    int status;
    std::string error; // the whole line, or where `exact` is false a part of it
    // Turned off for the usage errors whose wording comes from the argument parser; there the part
    // that names the option or argument is enough.
    bool exact = true;
    bool needsNonRoot = false; // the superuser reads any file
};

// These constants repeat the program's messages word for word, so a change of wording there must
// be made here too. They are plain pointers, and two of those cannot be added, so the table wraps
// one side of each sum in std::string.
const char *const FORBIDDEN = ": a file name cannot hold any of < > : \" / \\ | ? *";
const char *const DEVICES =
    ": Windows reserves the device names in every folder, with or without an extension (CON, "
    "PRN, AUX, NUL, COM0-9, LPT0-9, and COM or LPT followed by a superscript 1, 2 or 3)";
const char *const NOT_UTF8 = " begins no well-formed character (names are stored in UTF-8, so give it in UTF-8)";
// The limit can be worked out from the text: the key up to and including "Uninstall\" takes 52
// characters and ".ss" takes 3, so 260 - 55 leaves 205 for the name.
const char *const NAME_LIMIT =
    " in UTF-8; a player module's name may have at most 205, so that the key of its entry "
    "in the list of installed programs (Software\\Microsoft\\Windows\\CurrentVersion\\"
    "Uninstall\\<name>.ss) fits the 260 characters the registry takes: shorten the name";
// With a user name of 20 characters the path before the name takes 76 bytes. A name of 147 and
// ".scr" bring it to 227, which leaves 28 of the 255 bytes for the rest of the request.
const char *const SCR_NAME_LIMIT =
    " in UTF-8; a screen saver's name may have at most 147, so that it installs for "
    "the current user too: C:\\Users\\<user>\\AppData\\Local\\Programs\\Screen "
    "Savers\\XXXXXXXX\\<name>.scr and the control panel request for it must fit the "
    "installer's 255 bytes for a user name of up to 20 characters: shorten the name";
// Ends in the middle of the parenthesis on purpose: each case adds its own command, as in "scr
// --help)", so the test also checks that the message points to the help of the command that was
// given.
const char *const NO_CODE_PAGE =
    "saverpack no longer takes --codepage: display names are stored as UTF-8, exactly as "
    "given; leave the option out (see saverpack ";
const char *const TOO_BIG = "; it must be smaller than 2 GiB (2147483648 bytes), the most the installer can read";
const char *const NOT_PROGRAM = "is not a Windows program: ";
const char *const REPLACES = "; packing would replace it";

// Each entry runs in a scene of its own, so entries do not depend on their order. A new one may
// use any file that makeScene creates. Entries give what, arguments, status and error; `exact` and
// `needsNonRoot` follow only where they differ from their defaults, so the unreadable payload has
// to spell out `exact` to reach the last field.
std::vector<Refusal> refusals() {
    // Positions in the messages are bytes counted from 0: in "Snow|Flake" the '|' is at byte 4,
    // and after one three-byte character the '?' is at byte 3. Control characters and bytes that
    // are not UTF-8 are expected spelt out as \xNN, while well-formed characters stay as they are.
    // So a Greek letter followed by U+0085 shows the letter itself, then \xC2\x85, and the place
    // is byte 2.
    return {
        // Usage: status 2, the parser's words after our prefix.
        {"no command",
         {},
         2,
         "no command given: the commands are scr, mod, inspect and help, and a .scr or .ss "
         "file alone is packed beside itself (see saverpack --help)"},
        {"no name", {"scr", "-o", "out.exe", "payload.bin"}, 2, "--name is required", false},
        {"no output", {"mod", "--name", "n", "payload.bin"}, 2, "--output is required", false},
        {"no payload", {"scr", "--name", "n", "-o", "out.exe"}, 2, "payload is required", false},
        {"two payloads", {"scr", "--name", "n", "-o", "out.exe", "payload.bin", "link.bin"}, 2, "link.bin", false},
        {"the code page of earlier versions",
         {"scr", "--codepage", "1252", "--name", "n", "-o", "out.exe", "payload.bin"},
         2,
         NO_CODE_PAGE + std::string("scr --help)")},
        {"the code page, with '='",
         {"mod", "--name", "n", "--codepage=932", "-o", "out.exe", "payload.bin"},
         2,
         NO_CODE_PAGE + std::string("mod --help)")},
        {"the code page for inspect",
         {"inspect", "--codepage", "1252", "package.exe"},
         2,
         NO_CODE_PAGE + std::string("inspect --help)")},

        // The display name: its length in bytes of UTF-8.
        // A module's limit is its entry's key's, below the name field's.
        {"206 bytes, one past the limit", packModule(std::string(206, 'a')), 1,
         "the display name is 206 bytes long" + std::string(NAME_LIMIT)},
        {"239 bytes", packModule(std::string(239, 'a')), 1,
         "the display name is 239 bytes long" + std::string(NAME_LIMIT)},
        {"120 two-byte characters, 240 bytes", packModule(repeat("\xC3\xA4", 120)), 1,
         "the display name is 240 bytes long" + std::string(NAME_LIMIT)},
        {"a four-byte character across the limit", packModule(std::string(202, 'a') + "\xF0\x9F\x8C\x8A"), 1,
         "the display name is 206 bytes long" + std::string(NAME_LIMIT)},
        {"255 bytes, which older packages held but for the NUL", packModule(std::string(255, 'a')), 1,
         "the display name is 255 bytes long" + std::string(NAME_LIMIT)},
        // A screen saver's is its own, lower one, given first and alone.
        {"a screen saver's name of 300 bytes", pack(std::string(300, 'a')), 1,
         "the display name is 300 bytes long" + std::string(SCR_NAME_LIMIT)},
        {"a screen saver's name of 213 bytes", pack(std::string(213, 'a')), 1,
         "the display name is 213 bytes long" + std::string(SCR_NAME_LIMIT)},
        {"a screen saver's name of 148 bytes, one past the limit", pack(std::string(148, 'a')), 1,
         "the display name is 148 bytes long" + std::string(SCR_NAME_LIMIT)},
        // Its characters, each refusal with its reason and place.
        {"a character the installer refuses", pack("Snow|Flake"), 1,
         "the display name 'Snow|Flake' has '|' at byte 4" + std::string(FORBIDDEN)},
        {"a path", pack("..\\evil"), 1, "the display name '..\\evil' has '\\' at byte 2" + std::string(FORBIDDEN)},
        {"after a multi-byte character", pack("\xE5\xA4\x9C?"), 1,
         "the display name '\xE5\xA4\x9C?' has '?' at byte 3" + std::string(FORBIDDEN)},
        {"a device name", pack("CON"), 1, "the display name 'CON' is a device name" + std::string(DEVICES)},
        {"a device name with an extension", pack("lpt1.scr"), 1,
         "the display name 'lpt1.scr' is the device name 'lpt1' with an extension" + std::string(DEVICES)},
        {"COM0", pack("com0.txt"), 1,
         "the display name 'com0.txt' is the device name 'com0' with an extension" + std::string(DEVICES)},
        {"a superscript device name", pack("COM\xC2\xB9"), 1,
         "the display name 'COM\xC2\xB9' is a device name" + std::string(DEVICES)},
        {"a superscript device name, an extension and a space", pack("lpt\xC2\xB3 .foo"), 1,
         "the display name 'lpt\xC2\xB3 .foo' is the device name 'lpt\xC2\xB3' with an extension" +
             std::string(DEVICES)},
        {"only dots", pack(".."), 1,
         "the display name '..' is only dots, which Windows takes for a folder (this one or its parent), not a "
         "file name"},
        {"a control character", pack("a\tb"), 1,
         "the display name 'a\\x09b' has a control character, U+0009, at byte 1: a file name cannot hold one"},
        {"DEL", pack("\x7F"), 1,
         "the display name '\\x7F' has a control character, U+007F, at byte 0: a file name cannot hold one"},
        {"a C1 control character in UTF-8", pack("\xCE\xA9\xC2\x85"), 1,
         "the display name '\xCE\xA9\\xC2\\x85' has a control character, U+0085, at byte 2: a file name cannot "
         "hold one"},
        // Not UTF-8: spelt out in the message, and the first bad byte named.
        {"code page 1252", pack("Caf\xE9"), 1,
         "the display name 'Caf\\xE9' is not valid UTF-8: byte 3 (0xE9)" + std::string(NOT_UTF8)},
        {"overlong", pack("a\xC0\xAF"), 1,
         "the display name 'a\\xC0\\xAF' is not valid UTF-8: byte 1 (0xC0)" + std::string(NOT_UTF8)},
        {"a surrogate", pack("\xED\xA0\x80"), 1,
         "the display name '\\xED\\xA0\\x80' is not valid UTF-8: byte 0 (0xED)" + std::string(NOT_UTF8)},
        {"above U+10FFFF", pack("\xF4\x90\x80\x80"), 1,
         "the display name '\\xF4\\x90\\x80\\x80' is not valid UTF-8: byte 0 (0xF4)" + std::string(NOT_UTF8)},
        {"a lead byte last", pack("Soft\xE3"), 1,
         "the display name 'Soft\\xE3' is not valid UTF-8: byte 4 (0xE3)" + std::string(NOT_UTF8)},

        // The payload.
        {"missing payload", pack("n", "missing.bin"), 1,
         "cannot read payload 'missing.bin': No such file or directory"},
        {"folder as payload", pack("n", "folder"), 1, "cannot read payload 'folder': not a regular file"},
        {"FIFO as payload", pack("n", "fifo"), 1, "cannot read payload 'fifo': not a regular file"},
        {"device as payload", pack("n", "/dev/null"), 1, "cannot read payload '/dev/null': not a regular file"},
        {"unreadable payload", pack("n", "locked.bin"), 1, "cannot read payload 'locked.bin': Permission denied", true,
         true},

        // The installer.
        {"missing installer", pack("n", "payload.bin", "out.exe", "nowhere.exe"), 1,
         "cannot read installer 'nowhere.exe': No such file or directory"},
        {"folder as installer", pack("n", "payload.bin", "out.exe", "folder"), 1,
         "cannot read installer 'folder': not a regular file"},
        {"no MZ", pack("n", "payload.bin", "out.exe", "text.exe"), 1,
         "installer 'text.exe' " + std::string(NOT_PROGRAM) + "it does not begin with an \"MZ\" header"},
        {"PE offset outside", pack("n", "payload.bin", "out.exe", "far-pe.exe"), 1,
         "installer 'far-pe.exe' " + std::string(NOT_PROGRAM) +
             "the PE header offset at byte 60 (100000) lies outside its headers"},
        {"no PE signature", pack("n", "payload.bin", "out.exe", "no-pe.exe"), 1,
         "installer 'no-pe.exe' " + std::string(NOT_PROGRAM) + "no \"PE\" signature where byte 60 points"},
        {"a package as installer", pack("n", "payload.bin", "out.exe", "package.exe"), 1,
         "installer 'package.exe' has no DOS stub message (\"rogram can\") at bytes 84..93, where a package's "
         "kind tag and payload offset go; is it a package already?"},
        {"checksum", pack("n", "payload.bin", "out.exe", "checksum.exe"), 1,
         "installer 'checksum.exe' has a PE checksum (0x0001F00D); packing changes the file, so an installer "
         "must have 0 there"},
        {"signed", pack("n", "payload.bin", "out.exe", "signed.exe"), 1,
         "installer 'signed.exe' is signed (it has a certificate table of 512 bytes); packing changes the file and "
         "would break the signature, so use the unsigned installer.exe as built, and sign the package instead (see "
         "--sign)"},

        // 2 GiB, from the sizes alone. One byte under the limit passes the
        // size check and meets the next one, the installer's checksum.
        {"exactly 2 GiB", pack("n", "too-big.bin"), 1, "the package would be 2147483648 bytes" + std::string(TOO_BIG)},
        {"past 4 GiB", pack("n", "wraps.bin"), 1, "the package would be 4294971657 bytes" + std::string(TOO_BIG)},
        {"one byte under 2 GiB", pack("n", "just-fits.bin", "out.exe", "checksum.exe"), 1,
         "installer 'checksum.exe' has a PE checksum (0x0001F00D); packing changes the file, so an installer "
         "must have 0 there"},

        // The output.
        {"output is the payload", pack("n", "payload.bin", "payload.bin"), 1,
         "the output 'payload.bin' is the payload" + std::string(REPLACES)},
        {"output is the payload, spelt ./", pack("n", "payload.bin", "./payload.bin"), 1,
         "the output './payload.bin' is the payload" + std::string(REPLACES)},
        {"output is the payload, through ..", pack("n", "payload.bin", "folder/../payload.bin"), 1,
         "the output 'folder/../payload.bin' is the payload" + std::string(REPLACES)},
        {"output is a hard link to the payload", pack("n", "payload.bin", "link.bin"), 1,
         "the output 'link.bin' is the payload" + std::string(REPLACES)},
        {"output is the installer", pack("n", "payload.bin", "./installer.exe"), 1,
         "the output './installer.exe' is the installer" + std::string(REPLACES)},
        {"output is a folder", pack("n", "payload.bin", "folder"), 1, "the output 'folder' is not a file name"},
        {"output ends in a slash", pack("n", "payload.bin", "new/"), 1, "the output 'new/' is not a file name"},
        {"output in a missing folder", pack("n", "payload.bin", "nowhere/out.exe"), 1,
         "cannot create a file beside 'nowhere/out.exe': No such file or directory"},
    };
}

void expectRefused(const Refusal &r, const ScratchFolder &folder) {
    // Taken here and not by the caller, so that a second call for the same case also covers the
    // old output file the caller has added in between.
    Snapshot before = snapshot(folder.path());
    RunResult run = runSaverpack(r.arguments, folder.path());
    EXPECT_EQ(run.status, r.status);
    const std::string prefix = "saverpack: error: ";
    if (r.exact) {
        EXPECT_EQ(run.err, prefix + r.error + "\n");
    } else {
        EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(r.error), std::string::npos) << run.err;
        // The first line end must also be the last character, which allows exactly one line. For
        // an empty text both sides would be npos and agree, so the prefix check above is what
        // catches a program that says nothing.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(folder.path()), before) << "something was written";
}

// Runs a case once in a new scene and, where an output file can be placed, a second time with that
// file present. The second run shows that a refusal neither removes nor shortens an older package.
TEST(Refusals, OneLineAStatusAndNothingWritten) {
    bool root = geteuid() == 0;
    for (const Refusal &r : refusals()) {
        SCOPED_TRACE(r.what);
        // Skips the one case and goes on. GTEST_SKIP would leave the whole test and drop the cases
        // after it.
        if (r.needsNonRoot && root) {
            std::printf("[   NOTE   ] skipped as the superuser: %s\n", r.what);
            continue;
        }
        ScratchFolder folder;
        makeScene(folder);
        expectRefused(r, folder);
        // Once more with an output of before that must survive.
        std::string output = outputOf(r.arguments);
        // No second run where an older output makes no sense or would spoil the scene: no -o among
        // the arguments, a name that ends in a slash, a file or folder of the scene itself such as
        // payload.bin, or a parent folder that does not exist. The empty name is tested first
        // because back() needs at least one character.
        if (output.empty() || output.back() == '/' || fs::exists(folder / output) ||
            !fs::is_directory((folder / output).parent_path()))
            continue;
        writeBytes(folder / output, Bytes(1000, 'p'));
        expectRefused(r, folder);
    }
}

// A write that fails partway, here in the installer's first bytes or in
// the payload, leaves no temporary file and the old output as it was.
TEST(Refusals, AFailedWriteLeavesNothingBehind) {
    // 2000 bytes end inside the 4096-byte installer. 200 * 1024 = 204800 lies past the installer
    // and name field, 4351 bytes together, and so inside the payload of 1 MiB. Keep the payload
    // larger than the second limit, or that write would succeed.
    for (std::uint64_t limit : {2000u, 200u * 1024}) {
        SCOPED_TRACE(limit);
        for (bool outputExists : {false, true}) {
            ScratchFolder folder;
            writeBytes(folder / "installer.exe", makeInstaller());
            writeBytes(folder / "payload.bin", programBytes(1 << 20, 5));
            if (outputExists)
                writeBytes(folder / "out.exe", Bytes(1000, 'p'));
            Snapshot before = snapshot(folder.path());
            // The program's path is given here because the limit comes after it in the argument
            // list. "File too large" in the expected message is the system's text for EFBIG, the
            // error of a write past a file size limit.
            RunResult run = runSaverpack(pack("n"), folder.path(), SAVERPACK_EXE, limit);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "saverpack: error: cannot write beside 'out.exe': File too large\n");
            // Equal snapshots cover both rounds: without an older output no out.exe may appear,
            // with one it must be unchanged, and in neither may a temporary file remain.
            EXPECT_EQ(snapshot(folder.path()), before);
        }
    }
}

// Asks the size check directly, with numbers alone, so it needs no large files. An empty string
// means that the sizes are accepted.
TEST(Refusals, PackageSizeLimitIsTwoGibibytesAllTold) {
    const std::uint64_t limit = packager::PACKAGE_SIZE_LIMIT;
    EXPECT_EQ(packager::packageSizeProblem(4096, limit - 1 - 4096 - 255), "");
    EXPECT_NE(packager::packageSizeProblem(4096, limit - 4096 - 255), "");
    EXPECT_NE(packager::packageSizeProblem(limit, 0), "");
    // The largest 64-bit payload plus the 255-byte name field would wrap to 254, which looks like
    // a tiny package. The check must refuse it all the same.
    EXPECT_NE(packager::packageSizeProblem(0, ~std::uint64_t(0)), "") << "no wrap-around";
}

// A file that inspect must refuse with status 1. `error` holds the message without its prefix and
// line end, which the loop adds.
struct InspectRefusal {
    const char *what;
    std::string file;
    std::string error;
};

// Most files here are made by damaging a good package in one place, so that each reaches one
// particular check and passes those before it.
TEST(Inspect, SaysWhyAFileIsNoUsablePackage) {
    ScratchFolder folder;
    Bytes installer = makeInstaller();
    writeBytes(folder / "installer.exe", installer);
    writeBytes(folder / "tiny.bin", Bytes(10, 'x'));
    // 90 bytes hold the tag at 84 to 86 but end before the payload offset does, as that runs up to
    // byte 93. The file therefore counts as a package, yet a damaged one.
    Bytes shortTag(90, 0);
    std::copy_n("SCR", 3, shortTag.begin() + 84);
    writeBytes(folder / "short-tag.exe", shortTag);
    Bytes cut = packager::buildPackage(installer, "SCR", "Waves", {});
    // The name field starts at 4096 and needs 255 bytes, so up to 4351. Cut at 4196 the file has a
    // valid offset with too little behind it.
    cut.resize(4096 + 100);
    writeBytes(folder / "cut.exe", cut);
    Bytes noNul = packager::buildPackage(installer, "MOD", "Waves", {1});
    // Fills the whole name field, so the name has no end within it. The payload byte after the
    // field must not be taken for part of the name.
    std::fill_n(noNul.begin() + 4096, 255, 'x');
    writeBytes(folder / "no-nul.exe", noNul);
    // buildPackage makes the file although the scr command would refuse this name. That is how the
    // test gets a package whose name inspect has to reject.
    writeBytes(folder / "unsafe.exe", packager::buildPackage(installer, "SCR", "CON", {1}));
    writeBytes(folder / "superscript.exe", packager::buildOlderPackage(installer, "SCR", "COM\xC2\xB2.x", {1}));
    writeBytes(folder / "pipe.exe", packager::buildPackage(installer, "MOD", "\x83|", {1}));
    // In code page 932 the bytes 83 5C are one character whose second byte is a backslash. The
    // name is judged byte by byte, so the 5C at byte 1 is refused; the message shows it as itself
    // between two bytes spelt out.
    writeBytes(folder / "backslash.exe", packager::buildOlderPackage(installer, "MOD", "\x83\\\x83t", {1}));
    writeBytes(folder / "huge.exe", packager::buildPackage(installer, "SCR", "Big", {}));
    // Stretches a good package to exactly the limit. Its headers remain valid, so the size alone
    // is the reason for the refusal.
    fs::resize_file(folder / "huge.exe", packager::PACKAGE_SIZE_LIMIT);
    fs::create_directory(folder / "folder");

    const std::string noTag = " is not a package: no kind tag (\"SCR\" or \"MOD\") at byte 84 (a bare installer?)";
    const InspectRefusal cases[] = {
        {"bare installer", "installer.exe", "'installer.exe'" + noTag},
        {"too short for a tag", "tiny.bin", "'tiny.bin'" + noTag},
        {"tag but no payload offset", "short-tag.exe",
         "'short-tag.exe' is a damaged package: it is shorter than 94 bytes"},
        {"cut short", "cut.exe",
         "'cut.exe' is a damaged package: its payload offset (4096) leaves no room for the name field in its 4196 "
         "bytes"},
        {"name without NUL", "no-nul.exe", "'no-nul.exe' is a damaged package: its name field has no NUL"},
        {"a device name", "unsafe.exe",
         "'unsafe.exe' is a damaged package: its display name 'CON' is a device name" + std::string(DEVICES) +
             ", so the installer refuses it"},
        {"a superscript device name, in an older package", "superscript.exe",
         "'superscript.exe' is a damaged package: its display name 'COM\xC2\xB2.x' is the device name "
         "'COM\xC2\xB2' with an extension" +
             std::string(DEVICES) + ", so the installer refuses it"},
        {"a character no file name holds, in an older package's code page name", "pipe.exe",
         "'pipe.exe' is a damaged package: its display name '\\x83|' has '|' at byte 1" + std::string(FORBIDDEN) +
             ", so the installer refuses it"},
        {"a code page name with a backslash in its second byte", "backslash.exe",
         "'backslash.exe' is a damaged package: its display name '\\x83\\\\x83t' has '\\' at byte 1" +
             std::string(FORBIDDEN) + ", so the installer refuses it"},
        {"2 GiB", "huge.exe", "'huge.exe' is 2 GiB or larger, more than the installer can read"},
        {"missing", "missing.exe", "cannot read package 'missing.exe': No such file or directory"},
        {"folder", "folder", "cannot read package 'folder': not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult run = runSaverpack({"inspect", c.file}, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "saverpack: error: " + c.error + "\n");
        EXPECT_EQ(run.out, "");
    }
    // A missing argument is a usage error with status 2, unlike the files above, which are refused
    // with status 1.
    RunResult usage = runSaverpack({"inspect"}, folder.path());
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("package is required"), std::string::npos) << usage.err;
}

// Every kind of the core's table: its tag, the kind read back from that
// tag, and what inspect calls a file of that kind. A remover, which an
// install leaves behind, is named for what it removes and said to be no
// package to install.
TEST(Inspect, NamesEveryKindByItsTag) {
    const std::string REMOVER_LINE =
        "remover:        an install left it to remove what it installed (Settings > "
        "Apps runs it); it is not a package to install\n";
    // `kind` equals `packed` for the two kinds that can be installed and differs for the removers.
    // The loop uses that comparison to decide how to make the file and whether the remover line
    // must appear.
    const struct {
        PackageKind kind;
        const char *tag;
        PackageKind packed; // the kind of the package the file is made from
        const char *words;
    } cases[] = {
        {PackageKind::ScreenSaver, "SCR", PackageKind::ScreenSaver, "screen saver"},
        {PackageKind::Module, "MOD", PackageKind::Module, "player module"},
        {PackageKind::ScreenSaverRemover, "RMS", PackageKind::ScreenSaver, "screen saver remover, for everyone"},
        {PackageKind::UserScreenSaverRemover, "RUS", PackageKind::ScreenSaver,
         "screen saver remover, for the current user"},
        {PackageKind::ModuleRemover, "RMM", PackageKind::Module, "player module remover"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        // The tag is read by its fixed length, so this does not depend on a NUL after it.
        EXPECT_EQ(std::string(kindTag(c.kind), KIND_TAG_SIZE), c.tag);
        EXPECT_EQ(kindOfTag(reinterpret_cast<const unsigned char *>(c.tag)), c.kind);
        EXPECT_EQ(packager::kindWords(c.kind), c.words);

        ScratchFolder folder;
        Bytes payload = programBytes(300, 4);
        Bytes file = packager::buildPackage(makeInstaller(), packager::tagText(c.packed), "Ocean Waves", payload);
        // The default test installer is 4096 bytes long, and the name field comes straight after
        // it.
        std::size_t payloadOffset = 4096;
        if (c.kind != c.packed) {
            // As the install writes it: the package's program and name field.
            file.resize(payloadOffset + NAME_FIELD_SIZE);
            // Turns the shortened copy, 4096 + 255 bytes, into a remover in place. It returns
            // false when it cannot, and inspecting the file would then prove nothing.
            ASSERT_TRUE(makeRemoverImage(file.data(), file.size(), payloadOffset, c.kind));
            // A remover ends with its name field, so the payload size expected below is 0 and not
            // 300.
            payload.clear();
        }
        writeBytes(folder / "file.exe", file);
        RunResult run = runSaverpack({"inspect", "file.exe"}, folder.path());
        ASSERT_EQ(run.status, 0) << run.err;
        std::string kindLine = "kind:           " + std::string(c.tag) + " (" + c.words + ")\n";
        EXPECT_EQ(run.out.substr(0, kindLine.size()), kindLine);
        // The line has to come directly after the kind line, which is why its position is compared
        // and not just its presence. Where it is missing, find gives npos and the result is false,
        // as a package needs.
        bool remover = run.out.find(REMOVER_LINE) == kindLine.size();
        EXPECT_EQ(remover, c.kind != c.packed) << run.out;
        EXPECT_NE(run.out.find("\npayload size:   " + std::to_string(payload.size()) + "\n"), std::string::npos)
            << run.out;
    }
}

// A package from before names were UTF-8: its name in code page 1252 or
// 932, shown with the bytes that are not UTF-8 spelt out, and not refused:
// the installer packed with it read the name in its code page.
TEST(Inspect, ShowsAnOlderCodePageNameWithItsBytesSpeltOut) {
    // The first name is split after \xFC because the 'b' of "ber" is a hex digit and would be
    // taken into the escape.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"Nacht \xFC"
         "ber K\xF6ln",
         "Nacht \\xFCber K\\xF6ln"},
        {"\x96\xE9\x8B\xF3", "\\x96\\xE9\\x8B\\xF3"}, // 夜空 in code page 932
    };
    for (const auto &c : cases) {
        ScratchFolder folder;
        Bytes payload{5};
        writeBytes(folder / "p.exe", packager::buildPackage(makeInstaller(), "SCR", c.name, payload));
        RunResult run = runSaverpack({"inspect", "p.exe"}, folder.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out,
                  inspectText("SCR", c.shown + " (not UTF-8: an older saverpack's name in a Windows code page)", 4096,
                              payload, false));
    }
}

// The program copied elsewhere finds the installer that lies beside it, or
// else the one of the install layout.
TEST(DefaultInstaller, BesideTheProgramThenInTheInstallLayout) {
    ScratchFolder folder;
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "share" / "saverpack");
    // copy_file copies the permissions as well, so the copy can be run. It looks for the installer
    // from its own place, and not from that of SAVERPACK_EXE.
    fs::copy_file(SAVERPACK_EXE, folder / "bin" / "saverpack");
    // Two installers that differ in their fill pattern. Comparing whole packages then shows which
    // of them the program picked.
    PeShape installed, beside;
    installed.pattern = 2;
    beside.pattern = 3;
    writeBytes(folder / "share" / "saverpack" / "installer.exe", makeInstaller(installed));
    writeBytes(folder / "payload.bin", {4, 5});
    Arguments arguments{"mod", "--name", "Night", "-o", "out.exe", "payload.bin"};
    fs::path program = folder / "bin" / "saverpack";

    RunResult run = runSaverpack(arguments, folder.path(), program);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readBytes(folder / "out.exe") ==
                packager::buildPackage(makeInstaller(installed), "MOD", "Night", {4, 5}));

    // The installed one stays where it is, so the same call now has two to choose from, and the
    // one beside the program must win. The second run also replaces the out.exe of the first.
    writeBytes(folder / "bin" / "installer.exe", makeInstaller(beside));
    run = runSaverpack(arguments, folder.path(), program);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readBytes(folder / "out.exe") == packager::buildPackage(makeInstaller(beside), "MOD", "Night", {4, 5}));
}

TEST(DefaultInstaller, LastTheBuildTreesOrElseSaysWhereItLooked) {
    ScratchFolder scratch;
    // The expected message contains full paths. Resolving links first gives them one spelling,
    // even where the folder for temporary files is reached through a link.
    fs::path folder = fs::canonical(scratch.path());
    fs::create_directories(folder / "alone");
    fs::copy_file(SAVERPACK_EXE, folder / "alone" / "saverpack");
    writeBytes(folder / "payload.bin", {4, 5});
    RunResult run = runSaverpack({"mod", "--name", "Night", "-o", "out.exe", "payload.bin"}, folder,
                                 folder / "alone" / "saverpack");
    Bytes buildInstaller;
    // Whether the build tree holds an installer depends on what has been built, so both outcomes
    // count. If it can be read, the package must be made with it; if not, the error must list the
    // three places in the order they are tried.
    if (packager::readFile(SAVERPACK_BUILD_INSTALLER, &buildInstaller)) {
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(readBytes(folder / "out.exe") == packager::buildPackage(buildInstaller, "MOD", "Night", {4, 5}));
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "saverpack: error: no installer.exe found (looked for '" +
                               (folder / "alone" / "installer.exe").string() + "', '" +
                               (folder / "share" / "saverpack" / "installer.exe").string() + "', '" +
                               SAVERPACK_BUILD_INSTALLER + "'); name one with --installer\n");
        EXPECT_FALSE(fs::exists(folder / "out.exe"));
    }
}

TEST(Help, DocumentsWhereTheInstallerIsLookedFor) {
    ScratchFolder folder;
    // The general help and that of both packing commands must each carry the list, since
    // --installer can be left out with either command.
    for (const Arguments &arguments : {Arguments{"--help"}, Arguments{"scr", "--help"}, Arguments{"mod", "--help"}}) {
        RunResult run = runSaverpack(arguments, folder.path());
        EXPECT_EQ(run.status, 0);
        // The numbered lines each start a line; the third wraps where the
        // build tree's path is long.
        EXPECT_NE(run.out.find("Without --installer, saverpack uses the first installer.exe it finds in:\n"
                               "  1. the folder of the saverpack program itself\n"
                               "  2. ../share/saverpack/ from that folder (where it is installed)\n"
                               "  3. "),
                  std::string::npos)
            << run.out;
        // Read as words, so a line break before or after a long path makes no difference. The
        // space at the end of the searched text needs another word after it, as `words` drops
        // spaces at the end.
        EXPECT_NE(words(run.out).find("3. " + std::string(SAVERPACK_BUILD_INSTALLER) + " (the build tree's) "),
                  std::string::npos)
            << run.out;
    }
}

} // namespace
