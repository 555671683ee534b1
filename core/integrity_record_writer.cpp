// Writing the integrity record, for the packager and the tests. In a file
// of its own, so that the installer, which only reads records, links none
// of it.
#include "core/integrity_record.h"

void writeIntegrityRecord(unsigned char *nameField, const IntegrityRecord &record) {
    for (size_t i = 0; i < sizeof INTEGRITY_MARK; ++i)
        nameField[INTEGRITY_MARK_OFFSET + i] = INTEGRITY_MARK[i];
    for (int i = 0; i < 8; ++i)
        nameField[INTEGRITY_LENGTH_OFFSET + i] = static_cast<unsigned char>(record.payloadLength >> (8 * i));
    for (int i = 0; i < 4; ++i)
        nameField[INTEGRITY_CHECKSUM_OFFSET + i] = static_cast<unsigned char>(record.payloadChecksum >> (8 * i));
}
