// CRC-32C by the processor's instruction or by a table.
#include "core/crc32c.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <nmmintrin.h>
#define CRC32C_HAS_X86 1
#endif

constexpr uint32_t CASTAGNOLI_REFLECTED = 0x82F63B78;

// Built on first use rather than stored: 1 KiB that costs the program file
// nothing.
static uint32_t table[256];
static bool tableBuilt = false;

static void buildTable() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? CASTAGNOLI_REFLECTED : 0);
        table[byte] = crc;
    }
    tableBuilt = true;
}

uint32_t crc32cExtendPortable(uint32_t crc, const void *data, size_t length) {
    if (!tableBuilt)
        buildTable();
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

#ifdef CRC32C_HAS_X86

bool crc32cHardwareAvailable() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx & bit_SSE4_2) != 0;
}

__attribute__((target("sse4.2"))) uint32_t crc32cExtendHardware(uint32_t crc, const void *data, size_t length) {
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    uint32_t state = ~crc;
    // Byte by byte up to an 8-byte boundary, then 8 bytes at a time.
    while (length > 0 && (reinterpret_cast<uintptr_t>(bytes) & 7) != 0) {
        state = _mm_crc32_u8(state, *bytes++);
        --length;
    }
#if defined(__x86_64__)
    uint64_t wide = state;
    for (; length >= 8; length -= 8, bytes += 8) {
        uint64_t word;
        __builtin_memcpy(&word, bytes, 8);
        wide = _mm_crc32_u64(wide, word);
    }
    state = static_cast<uint32_t>(wide);
#else
    for (; length >= 4; length -= 4, bytes += 4) {
        uint32_t word;
        __builtin_memcpy(&word, bytes, 4);
        state = _mm_crc32_u32(state, word);
    }
#endif
    // The last 0-7 bytes (0-3 on 32-bit x86) one at a time.
    while (length-- > 0)
        state = _mm_crc32_u8(state, *bytes++);
    return ~state;
}

#else

bool crc32cHardwareAvailable() {
    return false;
}

uint32_t crc32cExtendHardware(uint32_t crc, const void *data, size_t length) {
    return crc32cExtendPortable(crc, data, length);
}

#endif

uint32_t crc32cExtend(uint32_t crc, const void *data, size_t length) {
    // 0: not asked yet; 1: the table; 2: the instruction.
    static int way = 0;
    if (way == 0)
        way = crc32cHardwareAvailable() ? 2 : 1;
    return way == 2 ? crc32cExtendHardware(crc, data, length) : crc32cExtendPortable(crc, data, length);
}
