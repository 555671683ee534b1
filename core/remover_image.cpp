// Making the remover's image from the package's first bytes.
#include "core/remover_image.h"

#include "core/certificate_table.h"
#include "core/integrity_record.h"

static_assert(INTEGRITY_LENGTH_OFFSET + 8 == INTEGRITY_CHECKSUM_OFFSET &&
                  INTEGRITY_CHECKSUM_OFFSET + 4 == NAME_FIELD_SIZE,
              "the record's length and CRC-32C are the name field's last 12 bytes");

bool makeRemoverImage(unsigned char *image, size_t length, uint32_t payloadOffset, PackageKind remover) {
    // The removers' kinds are the last three.
    if (remover < PackageKind::ScreenSaverRemover || remover > PackageKind::ModuleRemover ||
        length < CONTAINER_HEADER_END || payloadOffset > length || length - payloadOffset != NAME_FIELD_SIZE)
        return false;
    const char *tag = kindTag(remover);
    uint32_t headers = peHeadersOffset(image);
    size_t entry = headers < length ? securityDirectoryEntry(image + headers, length - headers) : 0;
    for (size_t i = 0; i < KIND_TAG_SIZE; ++i)
        image[KIND_TAG_OFFSET + i] = static_cast<unsigned char>(tag[i]);
    if (entry != 0)
        for (size_t i = 0; i < 8; ++i)
            image[headers + entry + i] = 0;
    unsigned char *nameField = image + payloadOffset;
    // With the record, its length and CRC-32C become those of no bytes:
    // all zero, after the mark that stays.
    IntegrityRecord record;
    if (readIntegrityRecord(nameField, &record))
        for (size_t i = INTEGRITY_LENGTH_OFFSET; i < NAME_FIELD_SIZE; ++i)
            nameField[i] = 0;
    return true;
}

PackageKind removerKindFor(PackageKind installed, bool forEveryone) {
    if (installed == PackageKind::Module)
        return PackageKind::ModuleRemover;
    return forEveryone ? PackageKind::ScreenSaverRemover : PackageKind::UserScreenSaverRemover;
}
