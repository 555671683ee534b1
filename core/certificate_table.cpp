// Finding the certificate table in the PE headers.
#include "core/certificate_table.h"

#include "core/little_endian.h"

static uint32_t readLittleEndian(const unsigned char *bytes, int count) {
    return static_cast<uint32_t>(littleEndianValue(bytes, count));
}

uint32_t peHeadersOffset(const unsigned char *dosHeader) {
    return readLittleEndian(dosHeader + PE_HEADERS_POINTER_OFFSET, 4);
}

constexpr size_t FILE_HEADER_OFFSET = 4;
constexpr size_t OPTIONAL_HEADER_OFFSET = 4 + 20;
constexpr uint32_t PE32_MAGIC = 0x10B;
constexpr uint32_t PE32_PLUS_MAGIC = 0x20B;
constexpr uint32_t SECURITY_DIRECTORY = 4;
// "PE" and two zero bytes, as the one number they make.
constexpr unsigned char PE_SIGNATURE_BYTES[4] = {'P', 'E', 0, 0};
constexpr uint32_t PE_SIGNATURE = static_cast<uint32_t>(littleEndianOf(PE_SIGNATURE_BYTES));

size_t securityDirectoryEntry(const unsigned char *peHeaders, size_t length) {
    if (length < OPTIONAL_HEADER_OFFSET + 2 || readLittleEndian(peHeaders, 4) != PE_SIGNATURE)
        return 0;
    size_t optionalSize = readLittleEndian(peHeaders + FILE_HEADER_OFFSET + 16, 2);
    const unsigned char *optional = peHeaders + OPTIONAL_HEADER_OFFSET;
    uint32_t magic = readLittleEndian(optional, 2);
    // Where the directory count and the directories begin in each form.
    size_t countOffset = magic == PE32_PLUS_MAGIC ? 108 : magic == PE32_MAGIC ? 92 : 0;
    if (countOffset == 0)
        return 0;
    size_t entry = countOffset + 4 + SECURITY_DIRECTORY * 8;
    if (OPTIONAL_HEADER_OFFSET + entry + 8 > length || entry + 8 > optionalSize)
        return 0;
    if (readLittleEndian(optional + countOffset, 4) <= SECURITY_DIRECTORY)
        return 0;
    return OPTIONAL_HEADER_OFFSET + entry;
}

bool readCertificateTable(const unsigned char *peHeaders, size_t length, CertificateTable *table) {
    table->offset = 0;
    table->size = 0;
    size_t entry = securityDirectoryEntry(peHeaders, length);
    if (entry == 0)
        return false;
    table->offset = readLittleEndian(peHeaders + entry, 4);
    table->size = readLittleEndian(peHeaders + entry + 4, 4);
    return true;
}
