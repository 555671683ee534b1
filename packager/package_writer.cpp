// Making a package on disk, checked first and written in one step.
#include "packager/package_writer.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "core/container.h"
#include "core/integrity_record.h"
#include "core/utf8.h"
#include "packager/file_io.h"
#include "packager/installer_check.h"
#include "packager/kind_checks.h"
#include "packager/package_format.h"
#include "packager/package_inspect.h"
#include "packager/signing.h"
#include "packager/quoted.h"

namespace packager {

namespace {

constexpr std::size_t COPY_BUFFER_SIZE = 1 << 20;

std::string shown(const fs::path &path) {
    return inQuotes(path.u8string());
}

// A new file beside the output, removed again unless it was put in the
// output's place. Its name is short and does not grow with the output's, so
// that any output name the file system takes can be written.
class TemporaryFile {
public:
    bool create(const fs::path &output, std::string *error) {
        std::random_device random;
        std::string stem = ".saverpack-";
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
            // Ends in .exe, as signing tools expect of the program they sign.
            fs::path candidate = output.parent_path() / fs::u8path(stem + suffix + ".tmp.exe");
            bool exists = false;
            if (createNewFile(candidate, &file, &exists, error)) {
                path_ = candidate;
                return true;
            }
            if (!exists)
                return false;
        }
        return false;
    }

    // Flushed before the rename: a crash must not leave the output's name
    // on a file the disk holds only part of. A replaced output keeps its
    // mode.
    bool finish(const fs::path &output, std::string *error) {
        return takeModeOf(output, file, error) && flushToDisk(file, error) && file.close(error);
    }

    // After a signing command has rewritten the file: its new bytes
    // flushed too, and the mode again (a command may have put a new file
    // in its place). Opened for writing, since Windows flushes only
    // through a handle that may write.
    bool finishAgain(const fs::path &output, std::string *error) {
        return openRegularFileToUpdate(path_, &file, error) && takeModeOf(output, file, error) &&
               flushToDisk(file, error) && file.close(error);
    }

    bool putInPlaceOf(const fs::path &output, std::string *error) {
        if (!replaceFile(path_, output, error))
            return false;
        path_.clear();
        return true;
    }

    const fs::path &path() const { return path_; }

    ~TemporaryFile() {
        if (path_.empty())
            return;
        std::string ignored;
        if (file.isOpen())
            file.close(&ignored);
        std::error_code ignoredCode;
        fs::remove(path_, ignoredCode);
    }

    File file;

private:
    fs::path path_;
};

struct OpenInput {
    File file;
    std::uint64_t size = 0;
};

bool openInput(const char *role, const fs::path &path, OpenInput *input, std::string *error) {
    std::string why;
    if (openRegularFile(path, &input->file, &input->size, &why))
        return true;
    *error = std::string("cannot read ") + role + " " + shown(path) + ": " + why;
    return false;
}

bool readInstallerHead(const fs::path &path, OpenInput &installer, Bytes *head, std::string *error) {
    head->resize(static_cast<std::size_t>(std::min<std::uint64_t>(installer.size, INSTALLER_HEAD_SIZE)));
    std::size_t got;
    std::string why;
    if (!readUpTo(installer.file, head->data(), head->size(), &got, &why)) {
        *error = "cannot read installer " + shown(path) + ": " + why;
        return false;
    }
    head->resize(got);
    std::string problem = installerProblem(*head);
    if (!problem.empty()) {
        *error = "installer " + shown(path) + " " + problem;
        return false;
    }
    return true;
}

bool copyInput(const char *role, const fs::path &path, OpenInput &input, std::uint64_t length, TemporaryFile &out,
               const fs::path &output, std::vector<unsigned char> &buffer, std::string *error,
               std::uint32_t *checksum = nullptr) {
    std::string why;
    switch (copyBytes(input.file, out.file, length, buffer, &why, checksum)) {
    case CopyResult::Done:
        return true;
    case CopyResult::ReadFailed:
        *error = std::string("cannot read ") + role + " " + shown(path) + ": " + why;
        return false;
    case CopyResult::EndedEarly:
        *error = std::string(role) + " " + shown(path) + " became shorter while it was read";
        return false;
    case CopyResult::WriteFailed:
        *error = "cannot write beside " + shown(output) + ": " + why;
        return false;
    }
    return false;
}

bool unchangedSize(const char *role, const fs::path &path, const OpenInput &input, std::string *error) {
    std::uint64_t size;
    if (fileSize(input.file, &size) && size == input.size)
        return true;
    *error = std::string(role) + " " + shown(path) + " changed while it was read";
    return false;
}

// What the payload is: no package (of either kind), and for a screen saver
// a program that Windows can start. Warnings go to *warnings.
bool checkPayload(const PackageRequest &request, OpenInput &payload, std::vector<std::string> *warnings,
                  std::string *error) {
    Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(payload.size, INSTALLER_HEAD_SIZE)));
    std::size_t got;
    std::string why;
    if (!readUpTo(payload.file, head.data(), head.size(), &got, &why)) {
        *error = "cannot read payload " + shown(request.payload) + ": " + why;
        return false;
    }
    head.resize(got);
    PayloadFacts facts = payloadFacts(head);
    // A package of a kind this saverpack does not know (a later one) still
    // carries the integrity record's mark where its name field would be.
    bool marked = false;
    if (facts.nameFieldAt != 0 && facts.nameFieldAt + NAME_FIELD_SIZE <= payload.size) {
        unsigned char mark[sizeof INTEGRITY_MARK];
        if (!seekTo(payload.file, facts.nameFieldAt + INTEGRITY_MARK_OFFSET, &why) ||
            !readUpTo(payload.file, mark, sizeof mark, &got, &why)) {
            *error = "cannot read payload " + shown(request.payload) + ": " + why;
            return false;
        }
        marked = got == sizeof mark && std::equal(mark, mark + sizeof mark, INTEGRITY_MARK);
    }
    if (!seekTo(payload.file, 0, &why)) {
        *error = "cannot read payload " + shown(request.payload) + ": " + why;
        return false;
    }
    std::string problem = payloadProblem(request.tag, facts, marked, shown(request.payload));
    if (!problem.empty()) {
        *error = problem;
        return false;
    }
    std::string warning = payloadWarning(request.tag, facts, shown(request.payload));
    if (!warning.empty())
        warnings->push_back(warning);
    return true;
}

// An output that is signed is a release: replacing it with an unsigned
// package loses the signature, so that takes --force.
bool checkSignedOutput(const PackageRequest &request, std::string *error) {
    if (request.force)
        return true;
    OpenInput output;
    std::string ignored;
    if (!openRegularFile(request.output, &output.file, &output.size, &ignored))
        return true; // absent, or unreadable: the write finds out
    Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(output.size, INSTALLER_HEAD_SIZE)));
    std::size_t got;
    if (!readUpTo(output.file, head.data(), head.size(), &got, &ignored))
        return true;
    head.resize(got);
    CertificateTable table = certificateTableOf(head);
    if (table.offset == 0 && table.size == 0)
        return true;
    *error = "the output " + shown(request.output) + " is signed (a certificate table of " +
             std::to_string(table.size) + " bytes), and packing would replace it with " +
             (request.signCommand.empty() ? "an unsigned package" : "a new package") +
             ": give --force to replace it, or name another output";
    return false;
}

// Everything that can be known before writing: the inputs can be read, the
// output is none of them and is a place for a file, the size fits and the
// installer is one.
bool checkInputs(const PackageRequest &request, OpenInput &installer, OpenInput &payload, Bytes *head,
                 std::vector<std::string> *warnings, std::string *error) {
    if (request.output == "-") {
        *error =
            "the output '-' would be a file named '-': saverpack writes packages to files only; name "
            "the package, e.g. -o \"Ocean Waves Setup.exe\" (or -o ./- for a file really named '-')";
        return false;
    }
    if (!openInput("installer", request.installer, &installer, error) ||
        !openInput("payload", request.payload, &payload, error))
        return false;
    if (sameFile(request.output, request.installer) || sameFile(request.output, request.payload)) {
        const char *role = sameFile(request.output, request.payload) ? "payload" : "installer";
        *error = "the output " + shown(request.output) + " is the " + role + "; packing would replace it";
        return false;
    }
    std::error_code ignored;
    fs::file_status outputStatus = fs::status(request.output, ignored);
    if (request.output.filename().empty() || (fs::exists(outputStatus) && !fs::is_regular_file(outputStatus))) {
        *error = "the output " + shown(request.output) + " is not a file name";
        return false;
    }
    std::string sizeProblem = packageSizeProblem(installer.size, payload.size);
    if (!sizeProblem.empty()) {
        *error = sizeProblem;
        return false;
    }
    if (!checkSignedOutput(request, error) || !readInstallerHead(request.installer, installer, head, error) ||
        !checkPayload(request, payload, warnings, error))
        return false;
    if (request.tag == MODULE_TAG && hasPlaceholderDownloadPage(*head))
        warnings->push_back("the installer " + shown(request.installer) +
                            " sends users without the player to the placeholder download page " +
                            PLACEHOLDER_DOWNLOAD_PAGE +
                            "; build one with your page (cmake --preset windows "
                            "-DDOWNLOAD_PAGE_URL=http://your.site/DownloadSCR.htm && cmake --build --preset "
                            "windows --target installer) and give it with --installer");
    return true;
}

// The files that a signing command made from the temporary file's name
// ("<name>.signed" of a tool that writes a signed copy, and the like):
// nobody else names a file after that hidden, random name, and once the
// command has ended none of them is needed.
void removeFilesNamedAfter(const fs::path &temporary) {
    const std::string prefix = temporary.filename().u8string() + ".";
    std::error_code ignored;
    std::vector<fs::path> made;
    for (fs::directory_iterator entry(temporary.parent_path().empty() ? "." : temporary.parent_path(), ignored), end;
         !ignored && entry != end; entry.increment(ignored))
        if (entry->path().filename().u8string().rfind(prefix, 0) == 0)
            made.push_back(entry->path());
    for (const fs::path &path : made)
        fs::remove(path, ignored);
}

// How a tool that writes a signed copy beside its input signs in place,
// quoted for the shell that saverpack is run from.
#ifdef _WIN32
const char *const SIGN_IN_PLACE_FORM = "\"osslsigncode sign ... -in {} -out {}.signed && move /y {}.signed {}\"";
#else
const char *const SIGN_IN_PLACE_FORM = "'osslsigncode sign ... -in {} -out {}.signed && mv {}.signed {}'";
#endif

// Runs the signing command on the finished file, then reads it back: it
// must still be a whole package, hold the payload that was packed, and
// carry a signature.
bool signPackage(const PackageRequest &request, TemporaryFile &out, const IntegrityRecord &packed,
                 PackageResult *result, std::string *error) {
    std::string why;
    bool ran = runSigningCommand(request.signCommand, out.path(), &why);
    removeFilesNamedAfter(out.path());
    if (!ran) {
        *error = "the signing command failed (" + why + "), so " + shown(request.output) +
                 " was not written: " + inQuotes(request.signCommand);
        return false;
    }
    PackageSummary summary;
    if (!inspectPackage(out.path(), &summary, &why)) {
        *error = "after the signing command, the package is no longer whole (" + why + "), so " +
                 shown(request.output) +
                 " was not written: sign with a tool that appends a certificate table "
                 "(osslsigncode, signtool)";
        return false;
    }
    if (!summary.hasIntegrityRecord || summary.payloadSize != packed.payloadLength ||
        summary.payloadCrc32c != packed.payloadChecksum) {
        *error = "after the signing command, the package holds another payload, so " + shown(request.output) +
                 " was not written: the command must sign the file that {} names, in place";
        return false;
    }
    result->certificateSize = summary.signature == Signature::AfterPayload ? summary.certificateSize : 0;
    if (result->certificateSize == 0) {
        *error = "the signing command ran, but the package carries no signature, so " + shown(request.output) +
                 " was not written: the command must sign the file that {} names in place; a tool that writes a "
                 "signed copy must move it back, e.g. --sign " +
                 SIGN_IN_PLACE_FORM;
        return false;
    }
    return out.finishAgain(request.output, &why) ||
           (*error = "cannot write " + shown(request.output) + ": " + why, false);
}

} // namespace

std::string packageSizeProblem(std::uint64_t installerSize, std::uint64_t payloadSize) {
    std::uint64_t total = installerSize + NAME_FIELD_SIZE + payloadSize;
    if (installerSize < PACKAGE_SIZE_LIMIT && payloadSize < PACKAGE_SIZE_LIMIT && total < PACKAGE_SIZE_LIMIT)
        return "";
    return "the package would be " + std::to_string(total) +
           " bytes; it must be smaller than 2 GiB (2147483648 bytes), the most the installer can read";
}

bool writePackage(const PackageRequest &request, std::string *error, PackageResult *result) {
    PackageResult ignoredResult;
    if (result == nullptr)
        result = &ignoredResult;
    *result = PackageResult();
    OpenInput installer;
    OpenInput payload;
    Bytes head;
    if (!checkInputs(request, installer, payload, &head, &result->warnings, error))
        return false;

    TemporaryFile out;
    std::string why;
    if (!out.create(request.output, &why)) {
        *error = "cannot create a file beside " + shown(request.output) + ": " + why;
        return false;
    }
    // The payload offset is the installer's length: the name field follows it.
    writeContainerHeader(head.data(), request.tag, static_cast<std::uint32_t>(installer.size));
    // The name field goes out with its record zero; the record is written
    // into it once the payload's checksum is known, taken as it is copied.
    Bytes field = nameField(request.name, {0, 0}, request.details);
    std::fill(field.begin() + INTEGRITY_MARK_OFFSET, field.end(), 0);
    std::vector<unsigned char> buffer(COPY_BUFFER_SIZE);
    auto writeFailed = [&] {
        *error = "cannot write beside " + shown(request.output) + ": " + why;
        return false;
    };
    if (!writeAll(out.file, head.data(), head.size(), &why))
        return writeFailed();
    if (!copyInput("installer", request.installer, installer, installer.size - head.size(), out, request.output, buffer,
                   error))
        return false;
    if (!writeAll(out.file, field.data(), field.size(), &why))
        return writeFailed();
    std::uint32_t checksum = 0;
    if (!copyInput("payload", request.payload, payload, payload.size, out, request.output, buffer, error, &checksum))
        return false;
    if (!unchangedSize("installer", request.installer, installer, error) ||
        !unchangedSize("payload", request.payload, payload, error))
        return false;
    Bytes recorded = nameField(request.name, {payload.size, checksum}, request.details);
    if (!seekTo(out.file, installer.size + INTEGRITY_MARK_OFFSET, &why) ||
        !writeAll(out.file, recorded.data() + INTEGRITY_MARK_OFFSET, NAME_FIELD_SIZE - INTEGRITY_MARK_OFFSET, &why))
        return writeFailed();
    if (!out.finish(request.output, &why)) {
        *error = "cannot write " + shown(request.output) + ": " + why;
        return false;
    }
    if (!request.signCommand.empty() && !signPackage(request, out, {payload.size, checksum}, result, error))
        return false;
    if (!out.putInPlaceOf(request.output, &why)) {
        *error = "cannot write " + shown(request.output) + ": " + why;
        return false;
    }
    result->payloadSize = payload.size;
    return true;
}

} // namespace packager
