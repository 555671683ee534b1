// Reading and writing the integrity record in the name field.
#include "core/integrity_record.h"

#include "core/little_endian.h"

// The mark's four bytes as the one number they make.
constexpr uint64_t MARK_VALUE = littleEndianOf(INTEGRITY_MARK);

bool readIntegrityRecord(const unsigned char *nameField, IntegrityRecord *record) {
    if (littleEndianValue(nameField + INTEGRITY_MARK_OFFSET, sizeof INTEGRITY_MARK) != MARK_VALUE)
        return false;
    record->payloadLength = littleEndianValue(nameField + INTEGRITY_LENGTH_OFFSET, 8);
    record->payloadChecksum = static_cast<uint32_t>(littleEndianValue(nameField + INTEGRITY_CHECKSUM_OFFSET, 4));
    return true;
}

// For the packager and the tests; the installer, which only reads records,
// keeps none of it (the linker drops what nothing calls).
void writeIntegrityRecord(unsigned char *nameField, const IntegrityRecord &record) {
    for (size_t i = 0; i < sizeof INTEGRITY_MARK; ++i)
        nameField[INTEGRITY_MARK_OFFSET + i] = INTEGRITY_MARK[i];
    for (int i = 0; i < 8; ++i)
        nameField[INTEGRITY_LENGTH_OFFSET + i] = static_cast<unsigned char>(record.payloadLength >> (8 * i));
    for (int i = 0; i < 4; ++i)
        nameField[INTEGRITY_CHECKSUM_OFFSET + i] = static_cast<unsigned char>(record.payloadChecksum >> (8 * i));
}
