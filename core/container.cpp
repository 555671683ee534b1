// Reading and checking the container header of an installer package.
#include "core/container.h"

static bool tagIs(const unsigned char *head, const char *tag) {
    for (size_t i = 0; i < KIND_TAG_SIZE; ++i)
        if (head[KIND_TAG_OFFSET + i] != static_cast<unsigned char>(tag[i]))
            return false;
    return true;
}

static uint32_t readLittleEndian32(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

ContainerStatus readContainerHead(const unsigned char *head, size_t headLength, uint64_t fileLength,
                                  ContainerHeader *header) {
    if (head == nullptr || headLength < KIND_TAG_OFFSET + KIND_TAG_SIZE || fileLength < headLength)
        return ContainerStatus::UnknownKind;
    PackageKind kind = PackageKind::Unknown;
    if (tagIs(head, "SCR"))
        kind = PackageKind::ScreenSaver;
    else if (tagIs(head, "MOD"))
        kind = PackageKind::Module;
    else
        return ContainerStatus::UnknownKind;

    if (headLength < CONTAINER_HEADER_END)
        return ContainerStatus::Damaged;
    uint32_t payloadOffset = readLittleEndian32(head + PAYLOAD_OFFSET_OFFSET);
    // 64-bit sum: an offset near 2^32 must not wrap around to a small one.
    uint64_t payloadStart = static_cast<uint64_t>(payloadOffset) + NAME_FIELD_SIZE;
    if (payloadStart > fileLength)
        return ContainerStatus::Damaged;

    header->kind = kind;
    header->payloadOffset = payloadOffset;
    header->payloadStart = payloadStart;
    header->payloadLength = fileLength - payloadStart;
    return ContainerStatus::Valid;
}

ContainerStatus checkNameField(const ContainerHeader &header) {
    for (size_t i = 0; i < NAME_FIELD_SIZE; ++i)
        if (header.nameField[i] == '\0')
            return ContainerStatus::Valid;
    return ContainerStatus::Damaged;
}

ContainerStatus readContainerHeader(const unsigned char *image, uint64_t length, ContainerHeader *header) {
    if (image == nullptr)
        return ContainerStatus::UnknownKind;
    size_t headLength = length < CONTAINER_HEADER_END ? static_cast<size_t>(length) : CONTAINER_HEADER_END;
    ContainerStatus status = readContainerHead(image, headLength, length, header);
    if (status != ContainerStatus::Valid)
        return status;
    for (size_t i = 0; i < NAME_FIELD_SIZE; ++i)
        header->nameField[i] = static_cast<char>(image[header->payloadOffset + i]);
    return checkNameField(*header);
}
