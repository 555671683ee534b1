// Reading and writing the integrity record in the name field.
#include "core/integrity_record.h"

bool readIntegrityRecord(const unsigned char *nameField, IntegrityRecord *record) {
    for (size_t i = 0; i < sizeof INTEGRITY_MARK; ++i)
        if (nameField[INTEGRITY_MARK_OFFSET + i] != INTEGRITY_MARK[i])
            return false;
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
        length = length << 8 | nameField[INTEGRITY_LENGTH_OFFSET + i];
    uint32_t checksum = 0;
    for (int i = 3; i >= 0; --i)
        checksum = checksum << 8 | nameField[INTEGRITY_CHECKSUM_OFFSET + i];
    record->payloadLength = length;
    record->payloadChecksum = checksum;
    return true;
}
