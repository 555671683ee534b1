// Writing and reading installer packages.
#include "packager/package_format.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/container.h"

namespace packager {

void writeContainerHeader(unsigned char *image, std::string_view tag, std::uint32_t payloadOffset) {
    std::copy_n(tag.begin(), std::min(tag.size(), KIND_TAG_SIZE), image + KIND_TAG_OFFSET);
    for (int i = 0; i < 4; ++i)
        image[PAYLOAD_OFFSET_OFFSET + i] = static_cast<unsigned char>(payloadOffset >> (8 * i));
}

Bytes nameField(std::string_view name) {
    Bytes field(NAME_FIELD_SIZE, 0);
    std::copy_n(name.begin(), std::min(name.size(), NAME_FIELD_SIZE - 1), field.begin());
    return field;
}

Bytes buildPackage(const Bytes &installer, std::string_view tag, std::string_view name,
                   const Bytes &payload) {
    Bytes package = installer;
    if (package.size() < CONTAINER_HEADER_END)
        package.resize(CONTAINER_HEADER_END, 0);
    auto offset = static_cast<std::uint32_t>(package.size());
    writeContainerHeader(package.data(), tag, offset);
    Bytes field = nameField(name);
    package.insert(package.end(), field.begin(), field.end());
    package.insert(package.end(), payload.begin(), payload.end());
    return package;
}

std::optional<PackageInfo> readPackage(const Bytes &package, std::string *reason) {
    if (package.size() > 0x7FFFFFFF) {
        *reason = "the package is 2 GiB or larger";
        return std::nullopt;
    }
    ContainerHeader header;
    switch (readContainerHeader(package.data(), package.size(), &header)) {
    case ContainerStatus::UnknownKind:
        *reason = "no package kind tag (\"SCR\" or \"MOD\") at offset 84: not a package";
        return std::nullopt;
    case ContainerStatus::Damaged:
        *reason = "damaged: the payload offset or the name field lies outside the file, "
                  "or the name field has no NUL";
        return std::nullopt;
    case ContainerStatus::Valid:
        break;
    }
    PackageInfo info;
    info.tag = header.kind == PackageKind::ScreenSaver ? std::string(SCREEN_SAVER_TAG)
                                                       : std::string(MODULE_TAG);
    info.name = header.nameField;
    info.payloadOffset = header.payloadOffset;
    info.payloadSize = header.payloadLength;
    return info;
}

bool readFile(const std::string &path, Bytes *bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFile(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace packager
