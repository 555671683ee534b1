// Fuzzes the security directory reader: any headers, never a read outside
// them, and a table only from headers that say PE.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "core/certificate_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    std::vector<unsigned char> headers(data, data + size);
    CertificateTable table = {1, 1};
    bool found = readCertificateTable(headers.data(), headers.size(), &table);
    if (!found && (table.offset != 0 || table.size != 0))
        __builtin_trap();
    if (found && (size < 4 || headers[0] != 'P' || headers[1] != 'E'))
        __builtin_trap();
    return 0;
}
