// Reading a package file back, piece by piece.
#include "packager/package_inspect.h"

#include <cstring>
#include <vector>

#include "core/container.h"
#include "core/display_name.h"
#include "packager/file_io.h"
#include "packager/package_format.h"
#include "packager/package_writer.h"
#include "packager/quoted.h"
#include "packager/sha256.h"

namespace packager {

namespace {

constexpr std::size_t HASH_BUFFER_SIZE = 1 << 20;

std::uint32_t readLittleEndian32(const unsigned char *bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// The installer's checks (container.h), made on pieces of the file rather
// than on the whole image: kind tag, length, name field, then the name.
std::string packageProblem(const Bytes &head, std::uint64_t size, PackageSummary *summary,
                           File &file, std::string *readError) {
    if (size >= PACKAGE_SIZE_LIMIT)
        return "is 2 GiB or larger, more than the installer can read";
    bool tagged = head.size() >= KIND_TAG_OFFSET + KIND_TAG_SIZE &&
                  (std::memcmp(head.data() + KIND_TAG_OFFSET, SCREEN_SAVER_TAG.data(), KIND_TAG_SIZE) == 0 ||
                   std::memcmp(head.data() + KIND_TAG_OFFSET, MODULE_TAG.data(), KIND_TAG_SIZE) == 0);
    if (!tagged)
        return "is not a package: no kind tag (\"SCR\" or \"MOD\") at byte 84 (a bare installer?)";
    summary->tag.assign(reinterpret_cast<const char *>(head.data()) + KIND_TAG_OFFSET, KIND_TAG_SIZE);
    if (head.size() < CONTAINER_HEADER_END)
        return "is a damaged package: it is shorter than 94 bytes";
    summary->payloadOffset = readLittleEndian32(head.data() + PAYLOAD_OFFSET_OFFSET);
    std::uint64_t bodyStart = std::uint64_t(summary->payloadOffset) + NAME_FIELD_SIZE;
    if (bodyStart > size)
        return "is a damaged package: its payload offset (" + std::to_string(summary->payloadOffset) +
               ") leaves no room for the name field in its " + std::to_string(size) + " bytes";

    char field[NAME_FIELD_SIZE];
    std::size_t got = 0;
    if (!seekTo(file, summary->payloadOffset, readError) ||
        !readUpTo(file, reinterpret_cast<unsigned char *>(field), sizeof field, &got, readError))
        return "";
    if (got != sizeof field)
        return "changed while it was read";
    if (std::memchr(field, '\0', sizeof field) == nullptr)
        return "is a damaged package: its name field has no NUL";
    summary->name = field;
    if (!isSafeDisplayName(field, sizeof field))
        return "is a damaged package: its display name " + inQuotes(summary->name) +
               " is not a plain file name, so the installer refuses it";
    summary->payloadSize = size - bodyStart;
    return "";
}

} // namespace

bool inspectPackage(const std::filesystem::path &path, PackageSummary *summary, std::string *error) {
    const std::string shown = inQuotes(path.u8string());
    File file;
    std::uint64_t size = 0;
    std::string why;
    if (!openRegularFile(path, &file, &size, &why)) {
        *error = "cannot read package " + shown + ": " + why;
        return false;
    }
    Bytes head(CONTAINER_HEADER_END);
    std::size_t got = 0;
    if (!readUpTo(file, head.data(), head.size(), &got, &why)) {
        *error = "cannot read package " + shown + ": " + why;
        return false;
    }
    head.resize(got);

    PackageSummary found;
    std::string problem = packageProblem(head, size, &found, file, &why);
    if (!why.empty()) {
        *error = "cannot read package " + shown + ": " + why;
        return false;
    }
    if (!problem.empty()) {
        *error = shown + " " + problem;
        return false;
    }

    Sha256 hash;
    std::vector<unsigned char> buffer(HASH_BUFFER_SIZE);
    std::uint64_t hashed = 0;
    do {
        if (!readUpTo(file, buffer.data(), buffer.size(), &got, &why)) {
            *error = "cannot read package " + shown + ": " + why;
            return false;
        }
        hash.update(buffer.data(), got);
        hashed += got;
    } while (got == buffer.size());
    if (hashed != found.payloadSize) {
        *error = shown + " changed while it was read";
        return false;
    }
    found.payloadSha256 = toHex(hash.finish());
    *summary = std::move(found);
    return true;
}

} // namespace packager
