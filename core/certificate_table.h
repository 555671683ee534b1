// Where a signed package's certificate table lies: the PE header's security
// directory, whose address is a file offset, not a memory address.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Offset of e_lfanew, the file offset of the PE headers, in the DOS header.
constexpr size_t PE_HEADERS_POINTER_OFFSET = 60;
// The signature, the file header and the largest optional header (PE32+
// with its 16 data directories): all that readCertificateTable looks at.
constexpr size_t PE_HEADERS_SIZE = 4 + 20 + 240;

struct CertificateTable {
    uint64_t offset; // 0 with size 0: the package is not signed
    uint64_t size;
};

// The file offset of the PE headers, from a DOS header of at least 64 bytes.
uint32_t peHeadersOffset(const unsigned char *dosHeader);

// Reads the security directory from the PE headers (`length` bytes from the
// headers' offset, PE_HEADERS_SIZE or fewer when the file ends first). False
// when they are not PE headers or hold no security directory; *table is
// then {0, 0}.
bool readCertificateTable(const unsigned char *peHeaders, size_t length, CertificateTable *table);

// Where the security directory's entry (8 bytes: the table's offset and
// size) lies in the PE headers, counted from their start; 0 when they hold
// none. Same inputs as readCertificateTable.
size_t securityDirectoryEntry(const unsigned char *peHeaders, size_t length);
