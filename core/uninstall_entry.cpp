// The entry's values that are computed rather than copied.
#include "core/uninstall_entry.h"

#include "core/crc32c.h"
#include "core/hex_text.h"

void removerFolderName(const char *fileName, char (&out)[9]) {
    uint32_t checksum = 0;
    for (const char *c = fileName; *c != '\0'; ++c) {
        unsigned char lower = static_cast<unsigned char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        checksum = crc32cExtend(checksum, &lower, 1);
    }
    *putHex(out, checksum, 8) = '\0';
}

void formatInstallDate(unsigned year, unsigned month, unsigned day, char (&out)[9]) {
    unsigned values[] = {year, month, day};
    int widths[] = {4, 2, 2};
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        unsigned value = values[part];
        for (int i = widths[part] - 1; i >= 0; --i, value /= 10)
            out[at + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
        at += static_cast<size_t>(widths[part]);
    }
    out[8] = '\0';
}

uint32_t estimatedSizeKiB(uint64_t bytes) {
    uint64_t kib = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}
