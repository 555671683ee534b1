// Reading and checking the container header of an installer package.
#include "core/container.h"

static bool tagIs(const unsigned char *image, const char *tag) {
    for (size_t i = 0; i < KIND_TAG_SIZE; ++i)
        if (image[KIND_TAG_OFFSET + i] != static_cast<unsigned char>(tag[i]))
            return false;
    return true;
}

static uint32_t readLittleEndian32(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

static bool holdsNul(const char *field, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (field[i] == '\0')
            return true;
    return false;
}

ContainerStatus readContainerHeader(const unsigned char *image, int32_t length,
                                    ContainerHeader *header) {
    if (image == nullptr || length < static_cast<int32_t>(KIND_TAG_OFFSET + KIND_TAG_SIZE))
        return ContainerStatus::UnknownKind;
    PackageKind kind = PackageKind::Unknown;
    if (tagIs(image, "SCR"))
        kind = PackageKind::ScreenSaver;
    else if (tagIs(image, "MOD"))
        kind = PackageKind::Module;
    else
        return ContainerStatus::UnknownKind;

    if (length < static_cast<int32_t>(CONTAINER_HEADER_END))
        return ContainerStatus::Damaged;
    uint32_t payloadOffset = readLittleEndian32(image + PAYLOAD_OFFSET_OFFSET);
    // 64-bit sum: an offset near 2^32 must not wrap around to a small one.
    uint64_t bodyStart = static_cast<uint64_t>(payloadOffset) + NAME_FIELD_SIZE;
    if (bodyStart > static_cast<uint64_t>(length))
        return ContainerStatus::Damaged;
    const char *nameField = reinterpret_cast<const char *>(image + payloadOffset);
    if (!holdsNul(nameField, NAME_FIELD_SIZE))
        return ContainerStatus::Damaged;

    header->kind = kind;
    header->payloadOffset = payloadOffset;
    header->nameField = nameField;
    header->payloadData = image + bodyStart;
    header->payloadLength = static_cast<uint32_t>(static_cast<uint64_t>(length) - bodyStart);
    return ContainerStatus::Valid;
}
