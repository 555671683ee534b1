// Reading and checking the container header of an installer package.
#include "core/container.h"

#include "core/bounded_text.h"
#include "core/integrity_record.h"
#include "core/little_endian.h"

// The removers' tags as the rest of the installer and the packager know them.
constexpr bool tagOfKindIs(PackageKind kind, const char *tag) {
    for (size_t i = 0; i < KIND_TAG_SIZE; ++i)
        if (KIND_TAGS[(static_cast<size_t>(kind) - 1) * KIND_TAG_SIZE + i] != tag[i])
            return false;
    return true;
}
static_assert(tagOfKindIs(PackageKind::ScreenSaverRemover, SCREEN_SAVER_REMOVER_TAG) &&
                  tagOfKindIs(PackageKind::UserScreenSaverRemover, USER_SCREEN_SAVER_REMOVER_TAG) &&
                  tagOfKindIs(PackageKind::ModuleRemover, MODULE_REMOVER_TAG),
              "KIND_TAGS holds the removers' tags in the order of PackageKind");

// Damaged, with the check that failed: the only place where a step sets
// header->damage to anything but None.
static ContainerStatus damaged(ContainerHeader *header, ContainerDamage damage) {
    header->damage = damage;
    return ContainerStatus::Damaged;
}

ContainerStatus readContainerHead(const unsigned char *head, size_t headLength, uint64_t fileLength,
                                  ContainerHeader *header) {
    if (head == nullptr || headLength < KIND_TAG_OFFSET + KIND_TAG_SIZE || fileLength < headLength)
        return ContainerStatus::UnknownKind;
    PackageKind kind = kindOfTag(head + KIND_TAG_OFFSET);
    if (kind == PackageKind::Unknown)
        return ContainerStatus::UnknownKind;

    header->damage = ContainerDamage::None;
    if (headLength < CONTAINER_HEADER_END)
        return damaged(header, ContainerDamage::TooShort);
    uint32_t payloadOffset = static_cast<uint32_t>(littleEndianValue(head + PAYLOAD_OFFSET_OFFSET, 4));
    header->payloadOffset = payloadOffset;
    // 64-bit sum: an offset near 2^32 must not wrap around to a small one.
    uint64_t payloadStart = static_cast<uint64_t>(payloadOffset) + NAME_FIELD_SIZE;
    if (payloadStart > fileLength)
        return damaged(header, ContainerDamage::NameFieldOutside);

    header->kind = kind;
    header->payloadStart = payloadStart;
    header->payloadLength = fileLength - payloadStart;
    return ContainerStatus::Valid;
}

ContainerStatus readNameField(ContainerHeader *header) {
    const unsigned char *field = reinterpret_cast<const unsigned char *>(header->nameField);
    IntegrityRecord record = {};
    header->hasIntegrityRecord = readIntegrityRecord(field, &record);
    header->payloadChecksum = record.payloadChecksum;
    size_t nameLimit = header->hasIntegrityRecord ? RECORDED_NAME_LIMIT + 1 : NAME_FIELD_SIZE;
    if (boundedLength(header->nameField, nameLimit) >= nameLimit)
        return damaged(header, ContainerDamage::NameWithoutEnd);
    header->details.publisher[0] = '\0';
    header->details.version[0] = '\0';
    if (header->hasIntegrityRecord) {
        // The details follow the name only in packages with the record:
        // older ones may hold anything after the name's NUL.
        if (readPackageDetails(header->nameField, &header->details) != DetailsProblem::None)
            return damaged(header, ContainerDamage::DetailsBroken);
        // The recorded payload must fit the file: what readContainerHead
        // found after the name field is its most.
        if (record.payloadLength > header->payloadLength)
            return damaged(header, ContainerDamage::PayloadCutShort);
        header->payloadLength = record.payloadLength;
    }
    return ContainerStatus::Valid;
}

static uint64_t nextMultipleOf8(uint64_t value) {
    return value + ((8 - value % 8) % 8);
}

// A table that runs from `offset` exactly to the end of the file.
static bool endsTheFile(const CertificateTable &table, uint64_t fileLength) {
    return table.offset <= fileLength && table.size == fileLength - table.offset;
}

ContainerStatus resolvePayloadSpan(ContainerHeader *header, uint64_t fileLength, const CertificateTable &table,
                                   uint32_t *paddingLength) {
    *paddingLength = 0;
    bool signedPackage = table.offset != 0 || table.size != 0;
    if (!header->hasIntegrityRecord) {
        if (signedPackage && table.offset >= header->payloadStart && endsTheFile(table, fileLength))
            header->payloadLength = table.offset - header->payloadStart;
        return ContainerStatus::Valid;
    }
    // readNameField made sure that the recorded payload fits the file.
    uint64_t payloadEnd = header->payloadStart + header->payloadLength;
    // One verdict, Damaged, for any of these; the first that fails is named.
    if (!signedPackage)
        return payloadEnd == fileLength ? ContainerStatus::Valid : damaged(header, ContainerDamage::BytesAfterPayload);
    if (table.size == 0)
        return damaged(header, ContainerDamage::EmptyCertificateTable);
    if (table.offset > fileLength || table.size > fileLength - table.offset)
        return damaged(header, ContainerDamage::TableOutsideFile);
    if (table.offset < payloadEnd)
        return damaged(header, ContainerDamage::TableOverlapsPayload);
    if (table.offset != nextMultipleOf8(payloadEnd))
        return damaged(header, ContainerDamage::TableNotAtBoundary);
    if (!endsTheFile(table, fileLength))
        return damaged(header, ContainerDamage::TableNotAtEnd);
    *paddingLength = static_cast<uint32_t>(table.offset - payloadEnd);
    return ContainerStatus::Valid;
}

bool isZeroPadding(const unsigned char *bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The count of bytes that lie in the file from `offset`, at most `count`.
static uint32_t countInFile(uint64_t offset, uint32_t count, uint64_t length) {
    if (offset >= length)
        return 0;
    return length - offset < count ? static_cast<uint32_t>(length - offset) : count;
}

bool readPackage(PackageReadFunction read, void *context, uint64_t length, ContainerHeader *header,
                 CertificateTable *table, ContainerStatus *status) {
    *table = {0, 0};
    unsigned char head[CONTAINER_HEADER_END];
    uint32_t headLength = countInFile(0, sizeof head, length);
    if (!read(context, 0, head, headLength))
        return false;
    *status = readContainerHead(head, headLength, length, header);
    if (*status != ContainerStatus::Valid)
        return true;
    if (!read(context, header->payloadOffset, header->nameField, NAME_FIELD_SIZE))
        return false;
    *status = readNameField(header);
    if (*status != ContainerStatus::Valid)
        return true;
    unsigned char headers[PE_HEADERS_SIZE];
    uint32_t at = peHeadersOffset(head);
    uint32_t headersLength = countInFile(at, sizeof headers, length);
    if (headersLength > 0 && !read(context, at, headers, headersLength))
        return false;
    readCertificateTable(headers, headersLength, table);
    uint32_t paddingLength = 0;
    *status = resolvePayloadSpan(header, length, *table, &paddingLength);
    if (*status != ContainerStatus::Valid || paddingLength == 0)
        return true;
    unsigned char padding[8];
    if (!read(context, header->payloadStart + header->payloadLength, padding, paddingLength))
        return false;
    if (!isZeroPadding(padding, paddingLength)) {
        header->damage = ContainerDamage::PaddingNotZero;
        *status = ContainerStatus::Damaged;
    }
    return true;
}

// A package image in memory as readPackage reads it.
struct ImageSpan {
    const unsigned char *image;
    uint64_t length;
};

static bool readFromImage(void *context, uint64_t offset, void *buffer, uint32_t count) {
    const ImageSpan *span = static_cast<const ImageSpan *>(context);
    if (offset > span->length || count > span->length - offset)
        return false;
    unsigned char *to = static_cast<unsigned char *>(buffer);
    for (uint32_t i = 0; i < count; ++i)
        to[i] = span->image[offset + i];
    return true;
}

ContainerStatus readContainerHeader(const unsigned char *image, uint64_t length, ContainerHeader *header) {
    if (image == nullptr)
        return ContainerStatus::UnknownKind;
    ImageSpan span = {image, length};
    CertificateTable table;
    ContainerStatus status = ContainerStatus::UnknownKind;
    // Every read lies inside the image: it cannot fail.
    readPackage(readFromImage, &span, length, header, &table, &status);
    return status;
}
