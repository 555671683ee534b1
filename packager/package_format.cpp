// Writing and reading installer packages.
#include "packager/package_format.h"

#include <algorithm>
#include <fstream>

#include "core/container.h"
#include "core/crc32c.h"
#include "packager/package_inspect.h"

namespace packager {

namespace {

Bytes assemble(const Bytes &installer, std::string_view tag, const Bytes &field, const Bytes &payload) {
    Bytes package = installer;
    if (package.size() < CONTAINER_HEADER_END)
        package.resize(CONTAINER_HEADER_END, 0);
    auto offset = static_cast<std::uint32_t>(package.size());
    writeContainerHeader(package.data(), tag, offset);
    package.insert(package.end(), field.begin(), field.end());
    package.insert(package.end(), payload.begin(), payload.end());
    return package;
}

} // namespace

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

std::size_t detailsFieldSize(const Details &details) {
    return details.empty() ? 0 : details.publisher.size() + 1 + details.version.size() + 1;
}

Bytes nameField(std::string_view name, const IntegrityRecord &record, const Details &details) {
    // The version's NUL is the first byte of the zero fill.
    std::string texts(name);
    if (!details.empty())
        texts += '\0' + details.publisher + '\0' + details.version;
    Bytes field(NAME_FIELD_SIZE, 0);
    std::copy_n(texts.begin(), std::min(texts.size(), RECORDED_NAME_LIMIT), field.begin());
    writeIntegrityRecord(field.data(), record);
    return field;
}

IntegrityRecord integrityRecordOf(const Bytes &payload) {
    return {payload.size(), crc32cExtend(0, payload.data(), payload.size())};
}

Bytes buildPackage(const Bytes &installer, std::string_view tag, std::string_view name, const Bytes &payload,
                   const Details &details) {
    if (name.size() > RECORDED_NAME_LIMIT)
        return buildOlderPackage(installer, tag, name, payload);
    return assemble(installer, tag, nameField(name, integrityRecordOf(payload), details), payload);
}

Bytes buildOlderPackage(const Bytes &installer, std::string_view tag, std::string_view name, const Bytes &payload) {
    return assemble(installer, tag, nameField(name), payload);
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
    case ContainerStatus::Damaged: {
        CertificateTable table{0, 0};
        std::uint32_t headers = package.size() >= 64 ? peHeadersOffset(package.data()) : 0;
        if (headers != 0 && headers < package.size())
            readCertificateTable(package.data() + headers, package.size() - headers, &table);
        *reason = "damaged: " + damageText(header, package.size(), table);
        return std::nullopt;
    }
    case ContainerStatus::Valid:
        break;
    }
    if (header.hasIntegrityRecord &&
        crc32cExtend(0, package.data() + header.payloadStart, header.payloadLength) != header.payloadChecksum) {
        *reason = "damaged: the payload's CRC-32C differs from the one its integrity record gives";
        return std::nullopt;
    }
    PackageInfo info;
    info.kind = header.kind;
    info.tag = tagText(header.kind);
    info.name = header.nameField;
    info.payloadOffset = header.payloadOffset;
    info.payloadSize = header.payloadLength;
    info.hasIntegrityRecord = header.hasIntegrityRecord;
    info.payloadChecksum = header.payloadChecksum;
    info.details.publisher = header.details.publisher;
    info.details.version = header.details.version;
    return info;
}

bool readFile(const std::string &path, Bytes *bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // In chunks: a character at a time is slow on large files.
    bytes->clear();
    std::vector<char> chunk(1 << 16);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + in.gcount());
    return !in.bad();
}

bool writeFile(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace packager
