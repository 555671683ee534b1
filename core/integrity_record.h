// The integrity record: the payload's length and CRC-32C, in the last 16
// bytes of the name field, where older readers see only the zero fill after
// the name's NUL.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr size_t INTEGRITY_MARK_OFFSET = 239;
constexpr size_t INTEGRITY_LENGTH_OFFSET = 243;
constexpr size_t INTEGRITY_CHECKSUM_OFFSET = 251;
// A control byte, which no valid name holds, then "SVR".
constexpr unsigned char INTEGRITY_MARK[4] = {0x01, 0x53, 0x56, 0x52};
// With the record, the name and its NUL fill bytes 0-238 at most.
constexpr size_t RECORDED_NAME_LIMIT = 238;

struct IntegrityRecord {
    uint64_t payloadLength;
    uint32_t payloadChecksum;
};

// True, filling *record, when bytes 239-242 of the 255-byte name field hold
// the mark.
bool readIntegrityRecord(const unsigned char *nameField, IntegrityRecord *record);

// Writes the mark, the length and the checksum into bytes 239-254 of the
// name field; bytes 0-238 are left as they were.
void writeIntegrityRecord(unsigned char *nameField, const IntegrityRecord &record);
