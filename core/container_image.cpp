// Every step of the container reader on a whole package image in memory,
// for the packager and the tests. In a file of its own, so that the
// installer, which reads its file piece by piece, links none of it.
#include "core/container.h"

ContainerStatus readContainerHeader(const unsigned char *image, uint64_t length, ContainerHeader *header) {
    if (image == nullptr)
        return ContainerStatus::UnknownKind;
    size_t headLength = length < CONTAINER_HEADER_END ? static_cast<size_t>(length) : CONTAINER_HEADER_END;
    ContainerStatus status = readContainerHead(image, headLength, length, header);
    if (status != ContainerStatus::Valid)
        return status;
    for (size_t i = 0; i < NAME_FIELD_SIZE; ++i)
        header->nameField[i] = static_cast<char>(image[header->payloadOffset + i]);
    status = readNameField(header);
    if (status != ContainerStatus::Valid)
        return status;
    CertificateTable table = {0, 0};
    uint32_t headers = peHeadersOffset(image);
    if (headers < length) {
        uint64_t available = length - headers;
        readCertificateTable(image + headers, available < PE_HEADERS_SIZE ? static_cast<size_t>(available)
                                                                          : PE_HEADERS_SIZE,
                             &table);
    }
    uint32_t padding = 0;
    status = resolvePayloadSpan(header, length, table, &padding);
    if (status != ContainerStatus::Valid)
        return status;
    const unsigned char *gap = image + header->payloadStart + header->payloadLength;
    if (isZeroPadding(gap, padding))
        return ContainerStatus::Valid;
    header->damage = ContainerDamage::PaddingNotZero;
    return ContainerStatus::Damaged;
}
