// saverpack: makes screen saver installer packages from installer.exe, a
// display name and a file, and reads packages back. A thin layer of
// command-line handling over the packager library.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/container.h"
#include "packager/installer_location.h"
#include "packager/kind_checks.h"
#include "packager/package_format.h"
#include "packager/package_inspect.h"
#include "packager/package_writer.h"
#include "packager/quoted.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int FAILED = 1;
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
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        std::string text = line + "\r\n";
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

std::string oneLine(std::string message) {
    for (char &c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    return message;
}

int fail(const std::string &message, int status) {
    emitLine(stderr, "saverpack: error: " + oneLine(message));
    return status;
}

void warn(const std::string &message) {
    emitLine(stderr, "saverpack: warning: " + oneLine(message));
}

// 49152 as "49,152".
std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string lowerCase(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool endsWith(const std::string &text, const std::string &ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

const char *const COMMANDS[] = {"scr", "mod", "inspect", "help"};

bool isCommand(const std::string &word) {
    for (const char *command : COMMANDS)
        if (word == command)
            return true;
    return false;
}

// The kind a file given alone is packed as, from its extension in any
// letter case: "SCR" for .scr, "MOD" for .ss, empty for anything else.
std::string_view droppedKind(const std::string &argument) {
    std::string extension = lowerCase(fs::u8path(argument).extension().u8string());
    if (extension == ".scr")
        return packager::SCREEN_SAVER_TAG;
    if (extension == ".ss")
        return packager::MODULE_TAG;
    return {};
}

const char *const WHAT_TO_GIVE = "the commands are scr, mod, inspect and help, and a .scr or .ss file "
                                 "alone is packed beside itself (see saverpack --help)";

int unknownCommand(const std::string &word) {
    std::string lower = lowerCase(word);
    if (lower != word && isCommand(lower))
        return fail("unknown command " + packager::inQuotes(word) + ": commands are lower case, so use " +
                        packager::inQuotes(lower) + " (see saverpack --help)",
                    USAGE_ERROR);
    return fail("unknown command " + packager::inQuotes(word) + ": " + WHAT_TO_GIVE, USAGE_ERROR);
}

struct PackOptions {
    std::string name;
    std::string installer;
    std::string output;
    std::string payload;
};

struct InspectOptions {
    std::string package;
};

std::string installerLookupText() {
    std::string text =
        "Without --installer, saverpack uses the first installer.exe it finds in:\n"
        "  1. the folder of the saverpack program itself\n"
        "  2. ../share/saverpack/ from that folder (where it is installed)\n";
    if (BUILD_INSTALLER[0] != '\0')
        text += std::string("  3. ") + BUILD_INSTALLER + " (the build tree's)\n";
    return text;
}

// What a display name may be, with the installer's own limits.
std::string nameRulesText() {
    return "The display name is stored as UTF-8, exactly as given, and must be a plain file name: at most " +
           std::to_string(packager::DISPLAY_NAME_LIMIT) + " bytes (a screen saver's at most " +
           std::to_string(packager::screenSaverNameLimit()) +
           "), well-formed UTF-8, no control characters, none of < > : \" / \\ | ? *, not only dots, and not "
           "a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, and COM or LPT followed by a superscript 1, 2 "
           "or 3), with or without an extension.\n\n";
}

struct PackCommand {
    CLI::App *command = nullptr;
    CLI::Option *name = nullptr;
    CLI::Option *output = nullptr;
    CLI::Option *payload = nullptr;
};

// Options are checked for presence after parsing, not by CLI11, so that an
// unknown option is named before a missing one.
PackCommand addPackCommand(CLI::App &app, const char *kind, const char *description, PackOptions &options) {
    PackCommand pack;
    pack.command = app.add_subcommand(kind, description);
    pack.command->allow_extras();
    pack.name = pack.command->add_option(
        "--name", options.name,
        std::string("Display name, required: stored as UTF-8, shown when installing, and the installed file's "
                    "name without its ") +
            (std::string(kind) == "scr" ? ".scr" : ".ss") + " (see below)");
    pack.command->add_option("--installer", options.installer, "The installer.exe to pack (see below)");
    pack.output = pack.command->add_option("-o,--output", options.output,
                                           "The package file to write, required (e.g. \"Ocean Waves Setup.exe\")");
    pack.payload = pack.command->add_option(
        "payload", options.payload,
        std::string("The file to install, required (") +
            (std::string(kind) == "scr" ? "a screen saver, .scr" : "a player module, .ss") + ")");
    pack.command->footer(nameRulesText() + installerLookupText());
    return pack;
}

// The first argument CLI11 did not take: an unknown option, or one file too
// many. The code page option of earlier versions is named as such, since
// scripts may still give it.
int unexpectedArgument(const std::string &command, const std::vector<std::string> &extras, const char *options,
                       const char *operand) {
    const std::string &first = extras.front();
    if (first == "--codepage" || first.rfind("--codepage=", 0) == 0)
        return fail("saverpack no longer takes --codepage: display names are stored as UTF-8, exactly as given; "
                    "leave the option out (see saverpack " + command + " --help)",
                    USAGE_ERROR);
    if (first.size() > 1 && first[0] == '-')
        return fail("unknown option " + packager::inQuotes(first) + " for saverpack " + command + "; " + options +
                        " (see saverpack " + command + " --help)",
                    USAGE_ERROR);
    return fail("unexpected argument " + packager::inQuotes(first) + ": saverpack " + command + " takes one " +
                    operand + " (see saverpack " + command + " --help)",
                USAGE_ERROR);
}

int missing(const PackCommand &pack, const std::string &command) {
    const std::string see = " (see saverpack " + command + " --help)";
    if (pack.name->count() == 0)
        return fail("--name is required: give the display name, e.g. --name \"Ocean Waves\"" + see, USAGE_ERROR);
    if (pack.output->count() == 0)
        return fail("--output is required: name the package to write, e.g. -o \"Ocean Waves Setup.exe\"" + see,
                    USAGE_ERROR);
    if (pack.payload->count() == 0)
        return fail("a payload is required: name the file to install after the options" + see, USAGE_ERROR);
    return 0;
}

bool findInstaller(std::string_view argv0, fs::path *found) {
    std::vector<fs::path> candidates =
        packager::installerCandidates(packager::ownExecutable(argv0), fs::u8path(BUILD_INSTALLER));
    std::string looked;
    for (const fs::path &candidate : candidates) {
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

int pack(std::string_view tag, const PackOptions &options, std::string_view argv0) {
    packager::PackageRequest request;
    request.tag = tag;
    request.name = options.name;
    std::string error;
    std::string warning;
    if (!packager::checkDisplayName(options.name, &error) ||
        !packager::checkNameForKind(tag, options.name, &error, &warning))
        return fail(error, FAILED);
    if (!options.installer.empty())
        request.installer = fs::u8path(options.installer);
    else if (!findInstaller(argv0, &request.installer))
        return FAILED;
    request.payload = fs::u8path(options.payload);
    request.output = fs::u8path(options.output);
    std::uint64_t payloadSize = 0;
    if (!packager::writePackage(request, &error, &payloadSize))
        return fail(error, FAILED);
    if (!warning.empty())
        warn(warning);
    if (!endsWith(lowerCase(options.output), ".exe"))
        warn("the package " + packager::inQuotes(options.output) +
             " does not end in .exe, and Windows runs it only under a name that does: rename it to end in .exe");
    const char *extension = tag == packager::SCREEN_SAVER_TAG ? ".scr" : ".ss";
    emitLine(stdout, "Wrote \"" + options.output + "\": installs \"" + options.name + "\" as " + options.name +
                         extension + ", " + grouped(payloadSize) + " bytes");
    if (std::fflush(stdout) != 0)
        return fail("cannot write to standard output", FAILED);
    return 0;
}

// A .scr or .ss file given alone, as when it is dropped onto the program:
// its kind from the extension, its name from the file's, the package
// "<name> Setup.exe" beside it.
int packDropped(const std::string &file, std::string_view argv0) {
    fs::path payload = fs::u8path(file);
    PackOptions options;
    options.name = payload.stem().u8string();
    options.payload = file;
    options.output = (payload.parent_path() / fs::u8path(options.name + " Setup.exe")).u8string();
    return pack(droppedKind(file), options, argv0);
}

// The name as UTF-8; an older package's name in a code page with the
// bytes that are not UTF-8 spelt out (\xE9), and said so.
std::string shownName(const packager::PackageSummary &summary) {
    std::string shown = packager::shownText(summary.name);
    if (!summary.nameIsUtf8)
        shown += " (not UTF-8: an older saverpack's name in a Windows code page)";
    return shown;
}

// Whether the payload is the one packed: the record's length and checksum.
void printIntegrity(const packager::PackageSummary &summary) {
    if (summary.hasIntegrityRecord)
        std::printf("integrity:      recorded %llu bytes, CRC-32C 0x%08X; the payload matches\n",
                    static_cast<unsigned long long>(summary.payloadSize),
                    static_cast<unsigned>(summary.recordedCrc32c));
    else
        std::printf("integrity:      no integrity record (an older package: its payload cannot be checked)\n");
}

// Whether the package is signed, and where the signature lies against the
// payload.
void printSignature(const packager::PackageSummary &summary) {
    auto number = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
    std::uint64_t payloadEnd = summary.payloadOffset + std::uint64_t(NAME_FIELD_SIZE) + summary.payloadSize;
    switch (summary.signature) {
    case packager::Signature::None:
        std::printf("signature:      none\n");
        return;
    case packager::Signature::AfterPayload:
        std::printf("signature:      certificate table at byte %llu, %llu bytes; the payload ends before it, "
                    "at byte %llu",
                    number(summary.certificateOffset), number(summary.certificateSize), number(payloadEnd));
        if (summary.hasIntegrityRecord)
            std::printf(", then %u zero %s of padding\n", static_cast<unsigned>(summary.paddingLength),
                        summary.paddingLength == 1 ? "byte" : "bytes");
        else
            std::printf(" (any padding before the table counts as payload)\n");
        return;
    case packager::Signature::InPayload:
        std::printf("signature:      the security directory names %llu bytes at byte %llu, not a certificate "
                    "table that ends the file after the name field; the payload runs to the end of the file\n",
                    number(summary.certificateSize), number(summary.certificateOffset));
        return;
    }
}

int inspect(const InspectOptions &options) {
    packager::PackageSummary summary;
    std::string error;
    if (!packager::inspectPackage(fs::u8path(options.package), &summary, &error))
        return fail(error, FAILED);
    const char *kind = summary.tag == packager::SCREEN_SAVER_TAG ? "screen saver" : "player module";
    std::printf("kind:           %s (%s)\n", summary.tag.c_str(), kind);
    // Through emitLine, so that a console shows the name in any script.
    emitLine(stdout, "name:           " + shownName(summary));
    std::printf("payload offset: %u\n", static_cast<unsigned>(summary.payloadOffset));
    std::printf("payload size:   %llu\n", static_cast<unsigned long long>(summary.payloadSize));
    std::printf("payload sha256: %s\n", summary.payloadSha256.c_str());
    printIntegrity(summary);
    printSignature(summary);
    if (std::fflush(stdout) != 0)
        return fail("cannot write to standard output", FAILED);
    return 0;
}

int run(int argc, const char *const *argv) {
    std::string_view argv0 = argc > 0 ? argv[0] : "";
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (arguments.empty())
        return fail(std::string("no command given: ") + WHAT_TO_GIVE, USAGE_ERROR);
    const std::string first = arguments.front();
    if (first == "--version" || first == "-v" || first == "-V") {
        emitLine(stdout, std::string("saverpack ") + SAVERPACK_VERSION);
        return std::fflush(stdout) == 0 ? 0 : fail("cannot write to standard output", FAILED);
    }
    if (first == "help") {
        // "help" and "help COMMAND": the same as --help.
        if (arguments.size() > 2)
            return fail("help takes at most one command (see saverpack --help)", USAGE_ERROR);
        if (arguments.size() == 2 && (!isCommand(arguments[1]) || arguments[1] == "help"))
            return unknownCommand(arguments[1]);
        arguments = arguments.size() == 2 ? std::vector<std::string>{arguments[1], "--help"}
                                          : std::vector<std::string>{"--help"};
    } else if (first.size() > 1 && first[0] == '-' && first != "-h" && first != "--help") {
        return fail("unknown option " + packager::inQuotes(first) +
                        ": saverpack's own options are --help and --version, and a command comes first, "
                        "e.g. saverpack scr --help",
                    USAGE_ERROR);
    } else if (first != "-h" && first != "--help" && !isCommand(first)) {
        bool allDropped = true;
        for (const std::string &argument : arguments)
            allDropped = allDropped && !droppedKind(argument).empty();
        if (!allDropped)
            return unknownCommand(first);
        // One package for each file, as when several are dropped at once.
        int worst = 0;
        for (const std::string &argument : arguments)
            worst = std::max(worst, packDropped(argument, argv0));
        return worst;
    }

    CLI::App app("Makes screen saver installer packages, and reads them back.", "saverpack");
    app.require_subcommand(1);
    app.add_flag("-v,--version", "Show saverpack's version");
    app.footer(std::string("A .scr or .ss file given alone (saverpack \"Ocean Waves.scr\", or the file dropped onto "
                           "saverpack.exe) is packed beside itself as \"Ocean Waves Setup.exe\": a screen saver "
                           "for .scr, a player module for .ss, named after the file.\n\n") +
               nameRulesText() + installerLookupText());
    PackOptions screenSaver;
    PackOptions module;
    InspectOptions inspection;
    PackCommand scr = addPackCommand(app, "scr", "Package a stand-alone screen saver (.scr)", screenSaver);
    PackCommand mod = addPackCommand(app, "mod", "Package a module for the screen-saver player (.ss)", module);
    CLI::App *inspectCommand = app.add_subcommand("inspect", "Show what a package holds");
    inspectCommand->allow_extras();
    inspectCommand->footer("A bare installer or a damaged package is said so, with the reason, and the status is 1.");
    CLI::Option *packageOption =
        inspectCommand->add_option("package", inspection.package, "The package file, required");
    app.add_subcommand("help", "Show this help, or a command's: saverpack help scr");

    std::vector<const char *> pointers{argc > 0 ? argv[0] : "saverpack"};
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e); // --help, the command's own after a command
        std::string see = first == "-h" || first == "--help" ? "saverpack --help" : "saverpack " + first + " --help";
        return fail(std::string(e.what()) + " (see " + see + ")", USAGE_ERROR);
    }
    const char *const packOptions = "its options are --name, -o/--output, --installer and --help";
    for (PackCommand *given : {&scr, &mod}) {
        if (!given->command->parsed())
            continue;
        std::string command = given->command->get_name();
        if (!given->command->remaining().empty())
            return unexpectedArgument(command, given->command->remaining(), packOptions, "payload file");
        if (int status = missing(*given, command))
            return status;
        return given == &scr ? pack(packager::SCREEN_SAVER_TAG, screenSaver, argv0)
                             : pack(packager::MODULE_TAG, module, argv0);
    }
    if (!inspectCommand->remaining().empty())
        return unexpectedArgument("inspect", inspectCommand->remaining(), "its only option is --help", "package file");
    if (packageOption->count() == 0)
        return fail("a package is required: name the package file to read (see saverpack inspect --help)",
                    USAGE_ERROR);
    return inspect(inspection);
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
    if (GetConsoleWindow() == nullptr || input == nullptr || input == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(input, &mode))
        return false;
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

static void waitForKey() {
    emitLine(stdout, "Press any key to close this window.");
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input);
    INPUT_RECORD record;
    DWORD got;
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
        int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, nullptr, 0, nullptr, nullptr);
        if (size <= 0) {
            status = fail("argument " + std::to_string(i) + " holds an unpaired UTF-16 surrogate, which is no "
                          "character: give names and paths of whole characters",
                          USAGE_ERROR);
            break;
        }
        std::string argument(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, argument.data(), size, nullptr, nullptr);
        argument.resize(argument.size() - 1); // the NUL
        arguments.push_back(std::move(argument));
    }
    if (status == 0) {
        std::vector<const char *> pointers;
        for (const std::string &argument : arguments)
            pointers.push_back(argument.c_str());
        status = run(argc, pointers.data());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (ownConsole)
        waitForKey();
    return status;
}
#else
int main(int argc, char **argv) {
    return run(argc, argv);
}
#endif
