// saverpack: makes screen saver installer packages from installer.exe, a
// display name and a file, and reads packages back. A thin layer over the
// packager library: its commands as tables for the one command-line reader,
// and what each prints.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/container.h"
#include "packager/command_line.h"
#include "packager/details_rules.h"
#include "packager/installer_check.h"
#include "packager/installer_location.h"
#include "packager/kind_checks.h"
#include "packager/name_rules.h"
#include "packager/package_format.h"
#include "packager/package_inspect.h"
#include "packager/package_writer.h"
#include "packager/quoted.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

// Turns a command line into one packing or inspecting job, with an exit status and messages as the
// result. Both entry points bring their arguments to UTF-8 strings and hand them to run, which
// sends a command through its syntax table and the shared parser, and files given alone straight
// to packDropped. Both packing routes meet in pack, which fills a PackageRequest, lets
// writePackage do the work and reports afterwards. Errors and warnings go to standard error as
// single lines, results to standard output. Status values travel back up as plain return values,
// so that on Windows the wait for a key can still happen before the process ends.
constexpr int FAILED = 1;
// Status 2 is for a command line that cannot be acted on as given, status 1 for a request that was
// understood and then failed, such as a display name that checkDisplayName refuses or an installer
// that is not found.
constexpr int USAGE_ERROR = 2;

// The build tree's installer.exe, compiled in by the build (may be empty).
#ifndef SAVERPACK_BUILD_INSTALLER
#define SAVERPACK_BUILD_INSTALLER ""
#endif
const char *const BUILD_INSTALLER = SAVERPACK_BUILD_INSTALLER;

#ifndef SAVERPACK_VERSION
#define SAVERPACK_VERSION "unknown"
#endif

// Writes one line. A console gets it through the wide-character call, so
// that a name in any script shows as it is; a file or pipe gets the UTF-8
// bytes.
void emitLine(std::FILE *stream, const std::string &line) {
#ifdef _WIN32
    // A standard handle may be null when the process has none, and INVALID_HANDLE_VALUE when the
    // call fails, so both are ruled out before use. GetConsoleMode then succeeds only for a real
    // console, which makes it the test between the wide-character path and plain bytes.
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // The console call below goes around the stdio buffer. Text printed earlier with printf
        // must leave that buffer first, or it would show up after this line: inspect mixes the two
        // kinds of output.
        std::fflush(stream);
        std::string text = line + "\r\n";
        // The first conversion only measures, the second fills. The length is passed explicitly,
        // so the size counts no terminating NUL and none is written to the console. A failed
        // measurement gives 0 and an empty string.
        int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
        DWORD written;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fprintf(stream, "%s\n", line.c_str());
}

// Keeps a message to one line, as scripts that read standard error line by line expect. Each CR or
// LF becomes one space, so a CR LF pair leaves two and the length never changes.
std::string oneLine(std::string message) {
    for (char &c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return message;
}

// Prints the error and hands the status back unchanged, so that a caller can report and leave in
// one statement: return fail(text, FAILED).
int fail(const std::string &message, int status) {
    emitLine(stderr, "saverpack: error: " + oneLine(message));
    return status;
}

// Unlike fail it returns nothing: a warning never changes the exit status.
void warn(const std::string &message) {
    emitLine(stderr, "saverpack: warning: " + oneLine(message));
}

// 49152 as "49,152".
std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the number of digits left, this one included, is a
        // multiple of three. For 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving
        // 1,234,567. The test on i keeps a comma from the front of a number such as 123456.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched. That is enough here, since it is used to compare with ASCII commands and
// extensions.
std::string lowerCase(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool endsWith(const std::string &text, const std::string &ending) {
    // The length is compared first because the subtraction is unsigned: for a text shorter than
    // the ending it would wrap round to a huge position and compare would throw.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Shared by the two answers to a command line without a usable command, the empty one in run and
// the unknown word in unknownCommand, so that both list the same choices. A new command has to be
// added here as well as in isCommand and topHelp.
const char *const WHAT_TO_GIVE =
    "the commands are scr, mod, inspect and help, and a .scr or .ss file "
    "alone is packed beside itself (see saverpack --help)";

// What the process knows about how it was started, passed down to the functions that need it.
// argv0 is a view, so the string it refers to must outlive the call of run; both entry points keep
// it alive until run has returned.
struct Program {
    std::string_view argv0;
    bool ownConsole; // started from Explorer: a double-click or a drop
};

// Describes in words the search that findInstaller carries out over installerCandidates. The two
// must be changed together, or the help would name folders in another order than the one used.
std::string installerLookupText() {
    std::string text =
        "Without --installer, saverpack uses the first installer.exe it finds in:\n"
        "  1. the folder of the saverpack program itself\n"
        "  2. ../share/saverpack/ from that folder (where it is installed)\n";
    // The third place is listed only when the build compiled a path in, so that the help does not
    // show a numbered entry with nothing in it.
    if (BUILD_INSTALLER[0] != '\0')
        text += std::string("  3. ") + BUILD_INSTALLER + " (the build tree's)\n";
    return text;
}

const char *const SIGN_NOTE =
    "With --sign, the finished package is signed before it takes the output's name: the command runs through the "
    "shell with {} standing for the package's path, must sign that file in place and exit with status 0, and the "
    "package must then still be whole and carry a signature; otherwise nothing is written. An output that is "
    "signed already is replaced only with --force.";

// Builds the syntax for both packing commands from one description, so that scr and mod take the
// same options and differ only in words and examples. runPack looks the values up by the long
// names given here, so renaming an option means changing it there too.
packager::CommandSyntax packSyntax(bool screenSaver) {
    packager::CommandSyntax syntax;
    syntax.name = screenSaver ? "scr" : "mod";
    syntax.summary = screenSaver ? "Package a stand-alone screen saver (.scr): the package installs it as <name>.scr, "
                                   "into the Windows folder for everyone or into a folder of its own for the "
                                   "current user, and starts it."
                                 : "Package a module for the screen-saver player (.ss): the package installs it into "
                                   "the player's folder as <name>.ss and records it in the player's settings.";
    const std::string extension = screenSaver ? ".scr" : ".ss";
    // Each row gives the long name, the short one or null, the word for the value, whether the
    // option is required, its help, and the hint for a missing value. --force has null in place of
    // a value word, which makes it a switch: runPack asks has() about it, not value().
    syntax.options = {
        {"--name", nullptr, "NAME", true,
         "Display name, required: stored as UTF-8, shown when installing, and the installed file's name without "
         "its " +
             extension + " (see below)",
         "give the display name, e.g. --name \"Ocean Waves\""},
        {"--output", "-o", "PACKAGE", true, "The package file to write, required (e.g. \"Ocean Waves Setup.exe\")",
         "name the package to write, e.g. -o \"Ocean Waves Setup.exe\""},
        {"--publisher", nullptr, "TEXT", false,
         "Who made it, shown in Windows' list of installed programs: UTF-8, at most 64 bytes (see below)",
         "give the publisher, e.g. --publisher \"Example Studio\""},
        {"--package-version", nullptr, "X[.Y[.Z[.W]]]", false,
         "The package's version, shown there too and read by deployment tools: 1 to 4 numbers of 0-65535 "
         "joined by dots, e.g. 1.2.0",
         "give the version, e.g. --package-version 1.2.0"},
        {"--installer", nullptr, "INSTALLER", false, "The installer.exe to pack (see below)",
         "name the installer.exe to pack"},
        {"--sign", nullptr, "COMMAND", false,
         "A command that signs the finished package, {} standing for its path (see below)",
         "give the signing command, e.g. --sign 'signtool sign /fd SHA256 /a {}'"},
        {"--force", nullptr, nullptr, false, "Replace an output that is signed", ""},
    };
    syntax.operand = screenSaver ? "PAYLOAD.scr" : "PAYLOAD.ss";
    syntax.operandHelp = screenSaver ? "The file to install, required: a screen saver, a Windows program"
                                     : "The file to install, required: a module of the player";
    syntax.operandWhat = "payload file";
    syntax.operandMissing = "a payload is required: name the file to install after the options";
    // The rules for names and details come from the same library that checks them, and the
    // installer search from the function above, so the text is put together at run time instead of
    // being a constant.
    syntax.notes = {packager::nameRulesText(), packager::detailsRulesText(), installerLookupText(), SIGN_NOTE};
    syntax.examples = {screenSaver ? "saverpack scr --name \"Ocean Waves\" -o \"Ocean Waves Setup.exe\" ocean_waves.scr"
                                   : "saverpack mod --name \"Night Sky\" -o \"Night Sky Setup.exe\" night_sky.ss"};
    syntax.examples.push_back(std::string("saverpack ") + syntax.name + " --name \"" +
                              (screenSaver ? "Ocean Waves" : "Night Sky") +
                              "\" --publisher \"Example Studio\" "
                              "--package-version 1.2.0 -o \"" +
                              (screenSaver ? "Ocean Waves" : "Night Sky") + " Setup.exe\" " +
                              (screenSaver ? "ocean_waves.scr" : "night_sky.ss"));
    // Only scr gets a signing example, though mod takes --sign as well. It shows the outer single
    // quotes that keep the whole signing command, with its own double quotes and the {}, together
    // as one argument in a POSIX-style shell.
    if (screenSaver)
        syntax.examples.push_back(
            "saverpack scr --name \"Ocean Waves\" -o \"Ocean Waves Setup.exe\" --sign "
            "'signtool sign /fd SHA256 /a /d \"Ocean Waves\" /tr http://timestamp.example.com "
            "/td SHA256 {}' ocean_waves.scr");
    return syntax;
}

// The operand is the whole interface of inspect: no options are listed, so the table leaves that
// field at its default.
packager::CommandSyntax inspectSyntax() {
    packager::CommandSyntax syntax;
    syntax.name = "inspect";
    syntax.summary =
        "Show what a package holds: its kind, display name, publisher and version, payload (size, "
        "SHA-256, integrity record) and the signatures of the package and of the payload.";
    syntax.operand = "PACKAGE";
    syntax.operandHelp = "The package file, required";
    syntax.operandWhat = "package file";
    syntax.operandMissing = "a package is required: name the package file to read";
    syntax.notes = {"A bare installer or a damaged package is said so, with the reason, and the status is 1."};
    syntax.examples = {"saverpack inspect \"Ocean Waves Setup.exe\""};
    return syntax;
}

std::string topHelp() {
    std::string text =
        "Usage: saverpack COMMAND [OPTIONS] FILE\n"
        "       saverpack FILE.scr|FILE.ss...\n\n"
        "Makes screen saver installer packages, and reads them back.\n\n"
        "Commands:\n"
        "  scr      Package a stand-alone screen saver (.scr)\n"
        "  mod      Package a module for the screen-saver player (.ss)\n"
        "  inspect  Show what a package holds\n"
        "  help     Show this help, or a command's: saverpack help scr\n\n"
        "Options:\n"
        "  -h, --help     Show this help\n"
        "  -v, --version  Show saverpack's version\n\n";
    // Only this paragraph goes through wrapped; the text above is broken by hand, because its
    // aligned columns would not survive refilling.
    text += packager::wrapped(
        "A .scr or .ss file given alone (saverpack \"Ocean Waves.scr\", or the file dropped onto "
        "saverpack.exe) is packed beside itself as \"Ocean Waves Setup.exe\": a screen saver "
        "for .scr, a player module for .ss, named after the file. Several files are packed "
        "each on its own; the status is 0 only when all were.",
        0);
    text += "\n" + packager::wrappedLines(packager::nameRulesText()) + "\n" +
            packager::wrappedLines(installerLookupText()) +
            "\nExamples:\n"
            "  saverpack scr --name \"Ocean Waves\" -o \"Ocean Waves Setup.exe\" ocean_waves.scr\n"
            "  saverpack \"Ocean Waves.scr\"\n"
            "  saverpack inspect \"Ocean Waves Setup.exe\"\n";
    return text;
}

int printText(const std::string &text) {
    std::fputs(text.c_str(), stdout);
    // Standard output is buffered, so a full disk or a broken pipe may show only when the buffer
    // is forced out. Checking the flush turns that into status 1 instead of a silent success.
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write to standard output", FAILED);
}

// Matches the exact lower-case words. run also calls it with a lower-cased word, to tell a
// mistyped command such as "SCR" from the name of a file.
bool isCommand(const std::string &word) {
    return word == "scr" || word == "mod" || word == "inspect" || word == "help";
}

// The kind a file given alone is packed as, from its extension in any
// letter case: "SCR" for .scr, "MOD" for .ss, empty for anything else.
std::string_view droppedKind(const std::string &argument) {
    // Only the last extension counts: "Night.Sky.SS" gives ".SS", then ".ss", and so the module
    // tag. A name that is nothing but ".scr" has no extension to the filesystem library, so it
    // gives the empty result.
    std::string extension = lowerCase(fs::u8path(argument).extension().u8string());
    if (extension == ".scr")
        return packager::SCREEN_SAVER_TAG;
    if (extension == ".ss")
        return packager::MODULE_TAG;
    return {};
}

int unknownCommand(const std::string &word) {
    std::string lower = lowerCase(word);
    // The first condition leaves out words that were lower case already, which reach this point
    // when "help help" is given. "Inspect" passes both conditions and is told to use 'inspect';
    // "pack" passes neither and gets the general list.
    if (lower != word && isCommand(lower))
        return fail("unknown command " + packager::inQuotes(word) + ": commands are lower case, so use " +
                        packager::inQuotes(lower) + " (see saverpack --help)",
                    USAGE_ERROR);
    return fail("unknown command " + packager::inQuotes(word) + ": " + WHAT_TO_GIVE, USAGE_ERROR);
}

// Takes the first candidate that is a regular file, so the order of installerCandidates is the
// order of preference. On failure it has already printed the error, with every place it tried; the
// caller must return FAILED without a message of its own.
bool findInstaller(std::string_view argv0, fs::path *found) {
    std::vector<fs::path> candidates =
        packager::installerCandidates(packager::ownExecutable(argv0), fs::u8path(BUILD_INSTALLER));
    std::string looked;
    for (const fs::path &candidate : candidates) {
        // The error code overload keeps a folder that is missing or may not be read from throwing:
        // such a candidate simply does not count, and the search goes on.
        std::error_code ignored;
        if (fs::is_regular_file(candidate, ignored)) {
            *found = candidate;
            return true;
        }
        looked += (looked.empty() ? "" : ", ") + packager::inQuotes(candidate.u8string());
    }
    fail("no installer.exe found (looked for " + looked + "); name one with --installer", FAILED);
    return false;
}

// The input of pack, filled by runPack from options or by packDropped from a file's name. An empty
// installer means that findInstaller chooses one, and an empty sign that no signing command runs.
// Strings are UTF-8 and become paths only in pack.
struct PackOptions {
    std::string name;
    packager::Details details; // none for a file given alone
    std::string installer;
    std::string output;
    std::string payload;
    std::string sign;
    bool force = false;
    packager::NameOrigin origin;
};

// The common end of both packing routes. It returns the exit status and has printed the reason
// whenever that is not 0.
int pack(std::string_view tag, const PackOptions &options, const Program &program) {
    packager::PackageRequest request;
    request.tag = tag;
    request.name = options.name;
    request.details = options.details;
    request.force = options.force;
    request.signCommand = options.sign;
    std::string error;
    std::string nameWarning;
    // Name and details are judged before the installer is looked for, so a bad name is reported
    // even where no installer.exe exists, and nothing has been opened or written by then.
    if (!packager::checkDisplayName(tag, options.name, options.origin, &error, &nameWarning) ||
        !packager::checkDetails(tag, options.name, options.details, &error))
        return fail(error, FAILED);
    if (!options.installer.empty())
        request.installer = fs::u8path(options.installer);
    else if (!findInstaller(program.argv0, &request.installer))
        return FAILED;
    request.payload = fs::u8path(options.payload);
    request.output = fs::u8path(options.output);
    packager::PackageResult result;
    if (!packager::writePackage(request, &error, &result))
        return fail(error, FAILED);
    // Warnings wait until the package is in place. A run that fails prints its one error alone,
    // and the warnings that writePackage collected before failing are dropped with the result.
    if (!nameWarning.empty())
        warn(nameWarning);
    for (const std::string &warning : result.warnings)
        warn(warning);
    // Compared in lower case, so "Setup.EXE" raises no warning. Another ending is only warned
    // about, since the package is complete and a rename is enough.
    if (!endsWith(lowerCase(options.output), ".exe"))
        warn("the package " + packager::inQuotes(options.output) +
             " does not end in .exe, and Windows runs it only under a name that does: rename it to end in .exe");
    const char *extension = tag == packager::SCREEN_SAVER_TAG ? ".scr" : ".ss";
    std::string line = "Wrote \"" + options.output + "\": installs \"" + options.name + "\" as " + options.name +
                       extension + ", " + grouped(result.payloadSize) + " bytes";
    // signPackage sets certificateSize only from a table that it read back out of the finished
    // package, so the word "signed" here rests on the file and not merely on the signing command's
    // exit status.
    if (result.certificateSize != 0)
        line += "; signed, with a certificate table of " + grouped(result.certificateSize) + " bytes";
    emitLine(stdout, line);
    // The package already has its final name at this point. Status 1 then says that the report was
    // lost, not that the file is absent.
    if (std::fflush(stdout) != 0)
        return fail("cannot write to standard output", FAILED);
    return 0;
}

// The start of a file, for telling a package from other files.
packager::PayloadFacts factsOf(const std::string &file) {
    // Only the head is read, up to INSTALLER_HEAD_SIZE bytes, because payloadFacts works from the
    // start of a file. That keeps the question cheap for a payload of any size.
    packager::Bytes head(packager::INSTALLER_HEAD_SIZE);
    std::ifstream in(fs::u8path(file), std::ios::binary);
    in.read(reinterpret_cast<char *>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer makes read fail at its end, yet gcount still tells how many
    // bytes arrived. A file that cannot be opened gives 0, so the head is empty and no error is
    // raised here.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return packager::payloadFacts(head);
}

// False for a folder, for a path that does not exist and for one that cannot be examined. run
// relies on that to treat such a word as an unknown command.
bool isFile(const std::string &argument) {
    std::error_code ignored;
    return fs::is_regular_file(fs::u8path(argument), ignored);
}

// The command that packs `file` as a screen saver, with the name and the
// package's name taken from it, to show a maker who gave the file alone.
std::string scrLineFor(const std::string &file) {
    // For "art/Ocean Waves.bin" the stem is "Ocean Waves", so the line suggests that name and the
    // output "art/Ocean Waves Setup.exe", in the payload's own folder. The quotes keep names with
    // spaces together when the line is copied.
    fs::path path = fs::u8path(file);
    std::string name = path.stem().u8string();
    std::string output = (path.parent_path() / fs::u8path(name + " Setup.exe")).u8string();
    return "saverpack scr --name \"" + name + "\" -o \"" + output + "\" \"" + file + "\"";
}

// A .scr or .ss file given alone, as when it is dropped onto the program:
// its kind from the extension, its name from the file's, the package
// "<name> Setup.exe" beside it. A file of another kind is refused on its
// own line.
int packDropped(const std::string &file, const Program &program) {
    std::string_view kind = droppedKind(file);
    // The extension alone decides what is packed, so this branch is just about the best answer for
    // a file that is not. isFile comes first so that the head is read only from a regular file; a
    // finished package is pointed to inspect, anything else to the scr command.
    if (kind.empty()) {
        if (isFile(file) && !factsOf(file).packageTag.empty())
            return fail(packager::inQuotes(file) + " was not packed: it is a package already (saverpack inspect " +
                            packager::inQuotes(file) +
                            " shows what it holds); drop the .scr or .ss file it was "
                            "made from",
                        FAILED);
        return fail(packager::inQuotes(file) +
                        " was not packed: only a screen saver (.scr) or a player module "
                        "(.ss) can be dropped; for a screen saver under another extension, use " +
                        scrLineFor(file),
                    FAILED);
    }
    fs::path payload = fs::u8path(file);
    PackOptions options;
    // "Night Sky.ss" becomes the name "Night Sky" and the package "Night Sky Setup.exe" beside it.
    // Everything not set here keeps its default: no details, no signing, the installer searched
    // for, and force false, so an earlier package that was signed since is not replaced.
    options.name = payload.stem().u8string();
    options.payload = file;
    options.output = (payload.parent_path() / fs::u8path(options.name + " Setup.exe")).u8string();
    // Goes with the name to checkDisplayName, which takes the origin as well as the name. runPack
    // leaves it unset, since there the maker typed the name.
    options.origin.file = payload.filename().u8string();
    return pack(kind, options, program);
}

// Files given without a command: each is packed or refused on its own
// line, and the status is 0 only when every one was packed. One file that
// is no screen saver or module is told what to run instead.
int packFiles(const std::vector<std::string> &files, const Program &program) {
    // A single argument may well be a mistaken command line, so it is answered as one, with status
    // 2. With several arguments packDropped refuses the odd file on its own line and the others
    // are still packed.
    if (files.size() == 1 && droppedKind(files.front()).empty()) {
        const std::string &file = files.front();
        if (!factsOf(file).packageTag.empty())
            return fail(packager::inQuotes(file) +
                            " is a package, not a command: to see what it holds, use "
                            "saverpack inspect \"" +
                            file + "\"",
                        USAGE_ERROR);
        return fail(packager::inQuotes(file) + " is a file, not a command: to pack it as a screen saver, use " +
                        scrLineFor(file) + " (see saverpack --help)",
                    USAGE_ERROR);
    }
    // A failure sets the status but does not end the loop, and a later success does not reset it:
    // of three files with the second refused, the first and third are packed and the status is 1.
    int status = 0;
    for (const std::string &file : files)
        if (packDropped(file, program) != 0)
            status = FAILED;
    return status;
}

// Parses a command's arguments; false, with *status set, when that already
// ended the command (a wrong command line, or --help).
bool parseOrAnswer(const packager::CommandSyntax &syntax, const std::vector<std::string> &arguments,
                   packager::ParsedCommand *parsed, int *status) {
    // An error is looked at before help, so a command line that the parser rejects prints its
    // error and not the help text. When true is returned, *status has not been touched.
    std::string error = packager::parseCommand(syntax, arguments, parsed);
    if (!error.empty())
        *status = fail(error, USAGE_ERROR);
    else if (parsed->help)
        *status = printText(packager::helpText(syntax));
    return error.empty() && !parsed->help;
}

int runPack(bool screenSaver, const std::vector<std::string> &arguments, const Program &program) {
    packager::CommandSyntax syntax = packSyntax(screenSaver);
    packager::ParsedCommand parsed;
    int status = 0;
    // Past this point the required options and the operand have to be there: front() below needs
    // at least one operand, and it is the parser, guided by the syntax table, that must have
    // refused a command line without one.
    if (!parseOrAnswer(syntax, arguments, &parsed, &status))
        return status;
    PackOptions options;
    // Options that were not given are read as empty strings, which is what pack takes for "none".
    // The checks further down therefore ask has() where an empty value and an absent option must
    // be told apart.
    options.name = parsed.value("--name");
    options.output = parsed.value("--output");
    options.installer = parsed.value("--installer");
    options.sign = parsed.value("--sign");
    options.force = parsed.has("--force");
    options.details.publisher = parsed.value("--publisher");
    options.details.version = parsed.value("--package-version");
    options.payload = parsed.operands.front();
    // An empty value would be stored as none: the maker meant something else.
    for (const char *option : {"--publisher", "--package-version"})
        if (parsed.has(option) && parsed.value(option).empty())
            return fail(std::string(option) + " is empty: give a value, or leave the option out (see saverpack " +
                            syntax.name + " --help)",
                        USAGE_ERROR);
    // An absent --sign leaves options.sign empty, which has no {} either, so has() must be asked
    // first or every unsigned run would be refused. An explicit empty command is refused here, and
    // so never turns into an unsigned package unnoticed.
    if (parsed.has("--sign") && options.sign.find("{}") == std::string::npos)
        return fail("the signing command " + packager::inQuotes(options.sign) +
                        " has no {} for the package's path: "
                        "write {} where the signing tool takes the file to sign (see saverpack " +
                        syntax.name + " --help)",
                    USAGE_ERROR);
    return pack(screenSaver ? packager::SCREEN_SAVER_TAG : packager::MODULE_TAG, options, program);
}

// The name as UTF-8; an older package's name in a code page with the
// bytes that are not UTF-8 spelt out (\xE9), and said so.
std::string shownName(const packager::PackageSummary &summary) {
    // The name comes from the package and can hold control characters or stray bytes. Spelling
    // those out keeps it on its line and stops it from driving the terminal.
    std::string shown = packager::shownText(summary.name);
    if (!summary.nameIsUtf8)
        shown += " (not UTF-8: an older saverpack's name in a Windows code page)";
    return shown;
}

// Whether the payload is the one packed: the record's length and checksum.
void printIntegrity(const packager::PackageSummary &summary) {
    // "Matches" is printed without comparing anything: inspectPackage has returned true by now,
    // and it does so only when length and checksum agree with the record. For the same reason
    // payloadSize can stand for the recorded length.
    if (summary.hasIntegrityRecord)
        std::printf("integrity:      recorded %llu bytes, CRC-32C 0x%08X; the payload matches\n",
                    static_cast<unsigned long long>(summary.payloadSize),
                    static_cast<unsigned>(summary.recordedCrc32c));
    else
        std::printf("integrity:      no integrity record (an older package: its payload cannot be checked)\n");
}

// std::uint64_t is unsigned long on some platforms and unsigned long long on others, while %llu
// takes only the latter. The cast keeps the printf arguments right on both.
unsigned long long number(std::uint64_t value) {
    return static_cast<unsigned long long>(value);
}

// Whether the package is signed, and where the signature lies against the
// payload.
void printSignature(const packager::PackageSummary &summary) {
    // payloadOffset is where the name field begins, so the field's size has to be added to reach
    // the payload's first byte. Widening to 64 bits before adding keeps the sum from being
    // computed in 32.
    std::uint64_t payloadEnd = summary.payloadOffset + std::uint64_t(NAME_FIELD_SIZE) + summary.payloadSize;
    switch (summary.signature) {
    case packager::Signature::None:
        std::printf("signature:      none\n");
        return;
    case packager::Signature::AfterPayload:
        std::printf(
            "signature:      certificate table at byte %llu, %llu bytes; the payload ends before it, "
            "at byte %llu",
            number(summary.certificateOffset), number(summary.certificateSize), number(payloadEnd));
        // The padding can be told from the payload only when the record gives the payload's true
        // length. Without it the payload is counted right up to the table, so no padding length is
        // printed.
        if (summary.hasIntegrityRecord)
            std::printf(", then %u zero %s of padding\n", static_cast<unsigned>(summary.paddingLength),
                        summary.paddingLength == 1 ? "byte" : "bytes");
        else
            std::printf(" (any padding before the table counts as payload)\n");
        return;
    case packager::Signature::InPayload:
        std::printf(
            "signature:      the security directory names %llu bytes at byte %llu, not a certificate "
            "table that ends the file after the name field; the payload runs to the end of the file\n",
            number(summary.certificateSize), number(summary.certificateOffset));
        return;
    }
}

// The payload's own signature, which the installed file keeps: so that a
// maker sees whether the copy packed was the signed one.
void printPayloadSignature(const packager::PackageSummary &summary) {
    // The offsets in this table count from the payload's first byte, unlike certificateOffset in
    // printSignature, which counts from the start of the package.
    const CertificateTable &table = summary.payloadCertificate;
    if (!summary.payloadIsProgram) {
        std::printf("payload signed: no (the payload is not a Windows program)\n");
        return;
    }
    // A table of zero offset and zero size stands for no signature. It is tested after
    // payloadIsProgram, so that a payload that could not carry one gets the more telling answer.
    if (table.offset == 0 && table.size == 0) {
        std::printf("payload signed: no\n");
        return;
    }
    std::uint64_t start = summary.payloadOffset + std::uint64_t(NAME_FIELD_SIZE);
    // The offset is checked first because the subtraction is unsigned and would wrap for a table
    // beyond the payload. With a payload of 1000 bytes, a table at 900 of 100 bytes ends it, while
    // one of 96 bytes does not.
    bool ends = table.offset <= summary.payloadSize && table.size == summary.payloadSize - table.offset;
    std::printf(
        "payload signed: yes, certificate table at byte %llu of the payload (byte %llu of the package), "
        "%llu bytes, %s\n",
        number(table.offset), number(start + table.offset), number(table.size),
        ends ? "ending the payload" : "which does not end the payload: its signature does not verify");
}

int inspect(const std::string &package) {
    packager::PackageSummary summary;
    std::string error;
    // The whole package is read and checked before the first line is printed, so a damaged one
    // gives only the error and no partial listing that a script could take for a result.
    if (!packager::inspectPackage(fs::u8path(package), &summary, &error))
        return fail(error, FAILED);
    std::printf("kind:           %s (%s)\n", summary.tag.c_str(), packager::kindWords(summary.kind).c_str());
    if (isRemoverKind(summary.kind))
        std::printf(
            "remover:        an install left it to remove what it installed (Settings > Apps runs it); "
            "it is not a package to install\n");
    // Through emitLine, so that a console shows the name in any script.
    emitLine(stdout, "name:           " + shownName(summary));
    const packager::Details &details = summary.details;
    emitLine(stdout,
             "publisher:      " + (details.publisher.empty() ? "none" : packager::shownText(details.publisher)));
    emitLine(stdout, "version:        " + (details.version.empty() ? std::string("none") : details.version));
    std::printf("payload offset: %u\n", static_cast<unsigned>(summary.payloadOffset));
    std::printf("payload size:   %llu\n", number(summary.payloadSize));
    std::printf("payload sha256: %s\n", summary.payloadSha256.c_str());
    printIntegrity(summary);
    printSignature(summary);
    printPayloadSignature(summary);
    // One check at the end covers the lines above that are still buffered, so a listing cut off by
    // a full disk does not end with status 0.
    if (std::fflush(stdout) != 0)
        return fail("cannot write to standard output", FAILED);
    return 0;
}

int runInspect(const std::vector<std::string> &arguments) {
    packager::ParsedCommand parsed;
    int status = 0;
    if (!parseOrAnswer(inspectSyntax(), arguments, &parsed, &status))
        return status;
    return inspect(parsed.operands.front());
}

// Expects a word that isCommand accepted, other than "help", which run answers itself: whatever is
// neither scr nor mod is taken for inspect. A new command needs its own branch here.
int runCommand(const std::string &command, const std::vector<std::string> &rest, const Program &program) {
    if (command == "scr" || command == "mod")
        return runPack(command == "scr", rest, program);
    return runInspect(rest);
}

// Started by a double-click, with nothing to do: how a maker on Windows
// uses it.
const char *const DOUBLE_CLICKED =
    "saverpack makes an installer package from a screen saver. Drop the screen saver's .scr file (or a player "
    "module's .ss file, or several files) onto saverpack.exe in Explorer: \"Ocean Waves.scr\" becomes \"Ocean Waves "
    "Setup.exe\" beside it. For the options (the display name, signing), run saverpack --help in a command prompt.";

int run(const std::vector<std::string> &arguments, const Program &program) {
    if (arguments.empty()) {
        if (program.ownConsole)
            return printText(packager::wrapped(DOUBLE_CLICKED, 0));
        return fail(std::string("no command given: ") + WHAT_TO_GIVE, USAGE_ERROR);
    }
    // The order of the tests below matters: saverpack's own options, then help, then unknown
    // options, then commands, and files last. A file named "inspect" in the current folder
    // therefore does not hide the command.
    const std::string first = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (first == "--version" || first == "-v" || first == "-V") {
        emitLine(stdout, std::string("saverpack ") + SAVERPACK_VERSION);
        return std::fflush(stdout) == 0 ? 0 : fail("cannot write to standard output", FAILED);
    }
    if (first == "--help" || first == "-h")
        return printText(topHelp());
    if (first == "help") {
        // "help" and "help COMMAND": the same as --help.
        if (rest.size() > 1)
            return fail("help takes at most one command (see saverpack --help)", USAGE_ERROR);
        if (rest.empty())
            return printText(topHelp());
        // "help help" is turned away here along with unknown words, since runCommand would take it
        // for inspect.
        if (!isCommand(rest[0]) || rest[0] == "help")
            return unknownCommand(rest[0]);
        // Goes through the command's normal path with --help as its only argument, so "help scr"
        // and "scr --help" print the same text from the same table.
        return runCommand(rest[0], {"--help"}, program);
    }
    // A lone "-" is no option and is looked at further as a file or an unknown word. A file whose
    // name begins with a dash stops here, so it has to be given with a path, such as ./-waves.scr.
    if (first.size() > 1 && first[0] == '-')
        return fail("unknown option " + packager::inQuotes(first) +
                        ": saverpack's own options are --help and --version, and a command comes first, "
                        "e.g. saverpack scr --help",
                    USAGE_ERROR);
    if (isCommand(first))
        return runCommand(first, rest, program);
    // Files without a command: dropped onto saverpack.exe, or given so.
    // The first decides, so that in a drop each file is answered for.
    if ((isFile(first) || !droppedKind(first).empty()) && !isCommand(lowerCase(first)))
        return packFiles(arguments, program);
    // Left for a word that is no existing file and has no .scr or .ss ending, and for a command in
    // the wrong case, even when a file has that name: "SCR" gets the hint to use lower case.
    return unknownCommand(first);
}

} // namespace

#ifdef _WIN32
// Whether this process has its console to itself: started from Explorer by
// a double-click or a file dropped onto it, rather than from a command
// prompt. The console then closes when the program ends, so the program
// waits for a key first to leave its message readable.
static bool consoleIsOwn() {
    DWORD mode;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Input that is redirected is no console, so GetConsoleMode fails and the answer is false.
    // Otherwise waitForKey would try to read keys from a file or a pipe.
    if (GetConsoleWindow() == nullptr || input == nullptr || input == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(input, &mode))
        return false;
    // Room for two is enough to tell one from more. Started from a command prompt, the shell is
    // attached to the console too, so the count is at least 2; a failed call returns 0, which also
    // reads as not its own.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

static void waitForKey() {
    emitLine(stdout, "Press any key to close this window.");
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys pressed while the package was being made are still queued and would close the window at
    // once, before the message could be read.
    FlushConsoleInputBuffer(input);
    INPUT_RECORD record;
    DWORD got;
    // Mouse, focus and resize events arrive in the same queue, and so do key releases; only a key
    // going down ends the wait. A read that fails ends it too, so the program cannot hang on a
    // lost console.
    while (ReadConsoleInputW(input, &record, 1, &got) && got == 1)
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            return;
}

// The command line arrives as UTF-16; the rest of the program works in UTF-8.
// An unpaired surrogate is no character, and would otherwise become U+FFFD
// unnoticed: a name would not be stored as given.
int wmain(int argc, wchar_t **argv) {
    bool ownConsole = consoleIsOwn();
    std::vector<std::string> arguments;
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        // With -1 as the length the count includes the terminating NUL, so even an empty argument
        // gives 1 and a size of 0 can only mean failure. The flag is what makes an unpaired
        // surrogate such a failure.
        int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, nullptr, 0, nullptr, nullptr);
        if (size <= 0) {
            status = fail("argument " + std::to_string(i) +
                              " holds an unpaired UTF-16 surrogate, which is no "
                              "character: give names and paths of whole characters",
                          USAGE_ERROR);
            // Leaves the loop and not the function, so that a window opened for this program alone
            // still stays until a key is pressed and the error can be read.
            break;
        }
        // The second call writes the NUL as well, so the string is made one byte longer than the
        // text and then cut: "scr" measures 4, and 3 are kept.
        std::string argument(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, argument.data(), size, nullptr, nullptr);
        argument.resize(argument.size() - 1); // the NUL
        arguments.push_back(std::move(argument));
    }
    if (status == 0) {
        // The view refers to the first string of the vector, which is not changed any more from
        // here on. The program's own name is then left out of the list that run receives, and an
        // empty argument list is allowed for in both places.
        std::string_view argv0 = arguments.empty() ? std::string_view() : std::string_view(arguments.front());
        status = run(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
                     Program{argv0, ownConsole});
    }
    // Both streams are emptied before the wait, since output that is still buffered would
    // otherwise appear only after the key had been pressed and the window was closing.
    std::fflush(stdout);
    std::fflush(stderr);
    if (ownConsole)
        waitForKey();
    return status;
}
#else
int main(int argc, char **argv) {
    // The arguments are used as the UTF-8 they are taken to be, without conversion. argc may be 0,
    // and then there is no program name to skip and the range is empty.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The own-console question is asked only on Windows, so here an empty command line gives the
    // usage error, never the drag-and-drop text.
    return run(arguments, Program{argc > 0 ? argv[0] : "", false});
}
#endif
