// saverpack: makes screen saver installer packages from installer.exe, a
// display name and a file, and reads packages back. A thin layer of
// command-line handling over the packager library.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/container.h"
#include "packager/codepage.h"
#include "packager/installer_location.h"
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

int fail(std::string message, int status) {
    for (char &c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "saverpack: error: %s\n", message.c_str());
    return status;
}

struct PackOptions {
    std::string name;
    std::string installer;
    unsigned codePage = packager::DEFAULT_CODE_PAGE;
    std::string output;
    std::string payload;
};

struct InspectOptions {
    unsigned codePage = packager::DEFAULT_CODE_PAGE;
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

const char *const CODE_PAGE_HELP =
    "Windows ANSI code page of the computers that will run the package "
    "(874, 932, 936, 949, 950, 1250-1258; default 1252)";

void addPackCommand(CLI::App &app, const char *kind, const char *description, PackOptions &options) {
    CLI::App *command = app.add_subcommand(kind, description);
    command->add_option("--name", options.name,
                        "Display name (UTF-8): shown when installing, and the installed file's name")
        ->required();
    command->add_option("--installer", options.installer, "The installer.exe to pack (see below)");
    command->add_option("--codepage", options.codePage, CODE_PAGE_HELP);
    command->add_option("-o,--output", options.output, "The package file to write")->required();
    command->add_option("payload", options.payload, "The file to install")->required();
    command->footer(installerLookupText());
}

bool checkCodePage(unsigned codePage, int *status) {
    if (packager::isSupportedCodePage(codePage))
        return true;
    *status = fail("code page " + std::to_string(codePage) +
                       " is not supported (874, 932, 936, 949, 950 and 1250-1258 are)",
                   USAGE_ERROR);
    return false;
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
    int status;
    if (!checkCodePage(options.codePage, &status))
        return status;
    packager::PackageRequest request;
    request.tag = tag;
    std::string error;
    if (!packager::encodeDisplayName(options.name, options.codePage, &request.name, &error))
        return fail(error, FAILED);
    if (!options.installer.empty())
        request.installer = fs::u8path(options.installer);
    else if (!findInstaller(argv0, &request.installer))
        return FAILED;
    request.payload = fs::u8path(options.payload);
    request.output = fs::u8path(options.output);
    if (!packager::writePackage(request, &error))
        return fail(error, FAILED);
    return 0;
}

// The name as UTF-8, or with its bytes spelt out when the code page has no
// meaning for them.
std::string shownName(const std::string &name, unsigned codePage) {
    std::string utf8;
    if (packager::codePageToUtf8(name, codePage, &utf8))
        return utf8;
    std::string spelt;
    for (unsigned char c : name) {
        char text[8];
        std::snprintf(text, sizeof text, c < 0x80 ? "%c" : "\\x%02X", c);
        spelt += text;
    }
    return spelt + " (not text in code page " + std::to_string(codePage) + ")";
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
    int status;
    if (!checkCodePage(options.codePage, &status))
        return status;
    packager::PackageSummary summary;
    std::string error;
    if (!packager::inspectPackage(fs::u8path(options.package), &summary, &error))
        return fail(error, FAILED);
    const char *kind = summary.tag == packager::SCREEN_SAVER_TAG ? "screen saver" : "player module";
    std::printf("kind:           %s (%s)\n", summary.tag.c_str(), kind);
    std::printf("name:           %s\n", shownName(summary.name, options.codePage).c_str());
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
    CLI::App app("Makes screen saver installer packages, and reads them back.", "saverpack");
    app.require_subcommand(1);
    app.footer(installerLookupText());
    PackOptions screenSaver;
    PackOptions module;
    InspectOptions inspection;
    addPackCommand(app, "scr", "Package a stand-alone screen saver (.scr)", screenSaver);
    addPackCommand(app, "mod", "Package a module for the screen-saver player (.ss)", module);
    CLI::App *inspectCommand = app.add_subcommand("inspect", "Show what a package holds");
    inspectCommand->add_option("--codepage", inspection.codePage,
                               "Code page the display name is in (default 1252)");
    inspectCommand->add_option("package", inspection.package, "The package file")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e); // --help
        return fail(std::string(e.what()) + " (see saverpack --help)", USAGE_ERROR);
    }
    std::string_view argv0 = argc > 0 ? argv[0] : "";
    if (app.got_subcommand("scr"))
        return pack(packager::SCREEN_SAVER_TAG, screenSaver, argv0);
    if (app.got_subcommand("mod"))
        return pack(packager::MODULE_TAG, module, argv0);
    return inspect(inspection);
}

} // namespace

#ifdef _WIN32
// The command line arrives as UTF-16; the rest of the program works in UTF-8.
int wmain(int argc, wchar_t **argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), size, nullptr, nullptr);
        argument.resize(argument.size() - 1); // the NUL
        arguments.push_back(std::move(argument));
    }
    std::vector<const char *> pointers;
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());
    return run(argc, pointers.data());
}
#else
int main(int argc, char **argv) {
    return run(argc, argv);
}
#endif
