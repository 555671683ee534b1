// CRC-32C (Castagnoli: reflected polynomial 0x82F63B78, initial value and
// final xor 0xFFFFFFFF), the payload checksum of the integrity record.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The checksum of `length` more bytes after those that gave `crc`; start
// with 0. crc32cExtend(0, "123456789", 9) is 0xE3069283. Uses the
// processor's CRC-32C instruction where it has one (SSE 4.2, checked once
// at run time), a table otherwise; both give the same values.
uint32_t crc32cExtend(uint32_t crc, const void *data, size_t length);

// The two ways, each on its own, so that tests can hold them against each
// other. The hardware one may be called only when crc32cHardwareAvailable.
uint32_t crc32cExtendPortable(uint32_t crc, const void *data, size_t length);
uint32_t crc32cExtendHardware(uint32_t crc, const void *data, size_t length);
bool crc32cHardwareAvailable();
