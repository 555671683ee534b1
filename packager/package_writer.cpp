// Making a package on disk, checked first and written in one step.
#include "packager/package_writer.h"

#include <cstdio>
#include <random>
#include <vector>

#include "core/container.h"
#include "core/display_name.h"
#include "core/integrity_record.h"
#include "core/utf8.h"
#include "packager/file_io.h"
#include "packager/installer_check.h"
#include "packager/kind_checks.h"
#include "packager/package_format.h"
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
            fs::path candidate = output.parent_path() / fs::u8path(stem + suffix + ".tmp");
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
    bool putInPlaceOf(const fs::path &output, std::string *error) {
        if (!takeModeOf(output, file, error) || !flushToDisk(file, error) || !file.close(error) ||
            !replaceFile(path_, output, error))
            return false;
        path_.clear();
        return true;
    }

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

bool copyInput(const char *role, const fs::path &path, OpenInput &input, std::uint64_t length,
               TemporaryFile &out, const fs::path &output, std::vector<unsigned char> &buffer,
               std::string *error, std::uint32_t *checksum = nullptr) {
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

bool unchangedSize(const char *role, const fs::path &path, const OpenInput &input,
                   std::string *error) {
    std::uint64_t size;
    if (fileSize(input.file, &size) && size == input.size)
        return true;
    *error = std::string(role) + " " + shown(path) + " changed while it was read";
    return false;
}

// A screen saver is started as a program: one that is none would only fail
// on the user's computer.
bool checkScreenSaverPayload(const fs::path &path, OpenInput &payload, std::string *error) {
    Bytes head(static_cast<std::size_t>(std::min<std::uint64_t>(payload.size, INSTALLER_HEAD_SIZE)));
    std::size_t got;
    std::string why;
    if (!readUpTo(payload.file, head.data(), head.size(), &got, &why) || !seekTo(payload.file, 0, &why)) {
        *error = "cannot read payload " + shown(path) + ": " + why;
        return false;
    }
    head.resize(got);
    std::string problem = windowsProgramProblem(head);
    if (problem.empty())
        return true;
    *error = "the payload " + shown(path) + " is not a Windows program (" + problem +
             "), but a screen saver must be one: give the .scr file itself, or use \"saverpack mod\" "
             "for a module of the player";
    return false;
}

// Everything that can be known before writing: the inputs can be read, the
// output is none of them and is a place for a file, the size fits and the
// installer is one.
bool checkInputs(const PackageRequest &request, OpenInput &installer, OpenInput &payload,
                 Bytes *head, std::string *error) {
    if (request.output == "-") {
        *error = "the output '-' would be a file named '-': saverpack writes packages to files only; name "
                 "the package, e.g. -o \"Ocean Waves Setup.exe\" (or -o ./- for a file really named '-')";
        return false;
    }
    if (!openInput("installer", request.installer, &installer, error) ||
        !openInput("payload", request.payload, &payload, error))
        return false;
    if (sameFile(request.output, request.installer) || sameFile(request.output, request.payload)) {
        const char *role = sameFile(request.output, request.payload) ? "payload" : "installer";
        *error = "the output " + shown(request.output) + " is the " + role +
                 "; packing would replace it";
        return false;
    }
    std::error_code ignored;
    fs::file_status outputStatus = fs::status(request.output, ignored);
    if (request.output.filename().empty() ||
        (fs::exists(outputStatus) && !fs::is_regular_file(outputStatus))) {
        *error = "the output " + shown(request.output) + " is not a file name";
        return false;
    }
    std::string sizeProblem = packageSizeProblem(installer.size, payload.size);
    if (!sizeProblem.empty()) {
        *error = sizeProblem;
        return false;
    }
    if (!readInstallerHead(request.installer, installer, head, error))
        return false;
    return request.tag != SCREEN_SAVER_TAG || checkScreenSaverPayload(request.payload, payload, error);
}

} // namespace

NameProblem explainNameProblem(std::string_view name, std::string *why) {
    const std::string text(name);
    std::size_t at = text.find('\0');
    NameProblem problem = at != std::string::npos ? NameProblem::Control
                                                  : findNameProblem(text.c_str(), text.size() + 1, &at);
    const std::string where = " at byte " + std::to_string(at);
    char code[16];
    switch (problem) {
    case NameProblem::None:
        why->clear();
        return problem;
    case NameProblem::NoEnd: // not with the NUL that c_str() gives
        *why = "has no end";
        return problem;
    case NameProblem::NotUtf8:
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(text[at]));
        *why = "is not valid UTF-8: byte " + std::to_string(at) + " (" + code +
               ") begins no well-formed character (names are stored in UTF-8, so give it in UTF-8)";
        return problem;
    case NameProblem::Control: {
        std::size_t next = at;
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(decodeUtf8(text.c_str(), &next)));
        *why = "has a control character, " + std::string(code) + "," + where + ": a file name cannot hold one";
        return problem;
    }
    case NameProblem::Forbidden:
        *why = "has '" + text.substr(at, 1) + "'" + where +
               ": a file name cannot hold any of < > : \" / \\ | ? *";
        return problem;
    case NameProblem::OnlyDots:
        *why = "is only dots, which Windows takes for a folder (this one or its parent), not a file name";
        return problem;
    case NameProblem::DeviceName: {
        std::string stem = text.substr(0, text.find('.'));
        stem.erase(stem.find_last_not_of(' ') + 1);
        *why = "is " +
               (stem.size() == text.size() ? "a device name" : "the device name " + inQuotes(stem) + " with an extension") +
               ": Windows reserves the device names in every folder, with or without an extension (CON, PRN, AUX, "
               "NUL, COM0-9, LPT0-9, and COM or LPT followed by a superscript 1, 2 or 3)";
        return problem;
    }
    }
    return problem;
}

bool checkDisplayName(std::string_view name, std::string *error) {
    std::string why;
    if (explainNameProblem(name, &why) != NameProblem::None) {
        *error = "the display name " + inQuotes(name) + " " + why;
        return false;
    }
    if (name.size() > DISPLAY_NAME_LIMIT) {
        *error = "the display name is " + std::to_string(name.size()) + " bytes long in UTF-8; at most " +
                 std::to_string(DISPLAY_NAME_LIMIT) + " fit beside the payload's integrity record";
        return false;
    }
    return true;
}

std::string packageSizeProblem(std::uint64_t installerSize, std::uint64_t payloadSize) {
    std::uint64_t total = installerSize + NAME_FIELD_SIZE + payloadSize;
    if (installerSize < PACKAGE_SIZE_LIMIT && payloadSize < PACKAGE_SIZE_LIMIT && total < PACKAGE_SIZE_LIMIT)
        return "";
    return "the package would be " + std::to_string(total) +
           " bytes; it must be smaller than 2 GiB (2147483648 bytes), the most the installer can read";
}

bool writePackage(const PackageRequest &request, std::string *error, std::uint64_t *payloadSize) {
    OpenInput installer;
    OpenInput payload;
    Bytes head;
    if (!checkInputs(request, installer, payload, &head, error))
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
    Bytes field = nameField(request.name);
    std::vector<unsigned char> buffer(COPY_BUFFER_SIZE);
    auto writeFailed = [&] {
        *error = "cannot write beside " + shown(request.output) + ": " + why;
        return false;
    };
    if (!writeAll(out.file, head.data(), head.size(), &why))
        return writeFailed();
    if (!copyInput("installer", request.installer, installer, installer.size - head.size(), out,
                   request.output, buffer, error))
        return false;
    if (!writeAll(out.file, field.data(), field.size(), &why))
        return writeFailed();
    std::uint32_t checksum = 0;
    if (!copyInput("payload", request.payload, payload, payload.size, out, request.output, buffer, error,
                   &checksum))
        return false;
    if (!unchangedSize("installer", request.installer, installer, error) ||
        !unchangedSize("payload", request.payload, payload, error))
        return false;
    Bytes recorded = nameField(request.name, {payload.size, checksum});
    if (!seekTo(out.file, installer.size + INTEGRITY_MARK_OFFSET, &why) ||
        !writeAll(out.file, recorded.data() + INTEGRITY_MARK_OFFSET, NAME_FIELD_SIZE - INTEGRITY_MARK_OFFSET,
                  &why))
        return writeFailed();
    if (!out.putInPlaceOf(request.output, &why)) {
        *error = "cannot write " + shown(request.output) + ": " + why;
        return false;
    }
    if (payloadSize != nullptr)
        *payloadSize = payload.size;
    return true;
}

} // namespace packager
