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
