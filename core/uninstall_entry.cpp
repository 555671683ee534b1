// The entry's values that are computed rather than copied.
#include "core/uninstall_entry.h"

#include "core/crc32c.h"
#include "core/hex_text.h"

void removerFolderName(const char *fileName, char (&out)[REMOVER_FOLDER_NAME_LENGTH + 1]) {
    uint32_t checksum = 0;
    for (const char *c = fileName; *c != '\0'; ++c) {
        unsigned char lower = static_cast<unsigned char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        checksum = crc32cExtend(checksum, &lower, 1);
    }
    *putHex(out, checksum, 8) = '\0';
}

void formatInstallDate(unsigned year, unsigned month, unsigned day, char (&out)[9]) {
    // The eight digits of one number, the last first: each part keeps its
    // own width (a year past 9999 its last four digits), as a month and a
    // day, below 100, never carry into the part before.
    unsigned value = year % 10000 * 10000 + month % 100 * 100 + day % 100;
    for (int i = 7; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    out[8] = '\0';
}

uint32_t estimatedSizeKiB(uint64_t bytes) {
    uint64_t kib = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}
