// Checks that a file is an installer that packages can be made from.
#include "packager/installer_check.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "core/certificate_table.h"
#include "core/container.h"
#include "packager/package_format.h"

namespace packager {

namespace {

// Vets the first bytes of a would-be installer by walking its headers in order: DOS header, PE
// signature, stub text, optional header, certificate table, checksum. installerProblem returns the
// reason of the first check that fails, so a later read relies on the bounds that earlier checks
// have settled, and their order matters. certificateTableOf makes a shorter walk and answers {0,
// 0} instead of a reason, while hasPlaceholderDownloadPage ignores the structure and searches the
// bytes.
constexpr std::size_t NEW_HEADER_POINTER = 60; // e_lfanew
constexpr std::size_t SIGNATURE_SIZE = 4;      // "PE\0\0"
constexpr std::size_t FILE_HEADER_SIZE = 20;
constexpr std::size_t OPTIONAL_HEADER_SIZE_FIELD = 16; // in the file header
constexpr std::size_t CHECKSUM_FIELD = 64;             // in the optional header
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

} // namespace

std::string installerProblem(const Bytes &head) {
    const std::string notProgram = "is not a Windows program: ";
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z')
        return notProgram + "it does not begin with an \"MZ\" header";
    std::uint64_t peAt = readLittleEndian(head, NEW_HEADER_POINTER, 4);
    // Kept in 64 bits, so that a huge offset cannot wrap: 0xFFFFFFFF + 24 still exceeds the head's
    // size. Once this end lies inside the head, the signature and the whole file header do too,
    // which the reads below count on.
    std::uint64_t optionalAt = peAt + SIGNATURE_SIZE + FILE_HEADER_SIZE;
    if (optionalAt > head.size())
        return notProgram + "the PE header offset at byte 60 (" + std::to_string(peAt) + ") lies outside its headers";
    if (std::memcmp(head.data() + peAt, "PE\0\0", SIGNATURE_SIZE) != 0)
        return notProgram + "no \"PE\" signature where byte 60 points";

    if (head.size() < CONTAINER_HEADER_END || std::memcmp(head.data() + KIND_TAG_OFFSET, STUB_TEXT_AT_HEADER, 10) != 0)
        return "has no DOS stub message (\"" + std::string(STUB_TEXT_AT_HEADER) +
               "\") at bytes 84..93, where a package's kind tag and payload offset go; "
               "is it a package already?";

    std::size_t optionalSize = readLittleEndian(head, peAt + SIGNATURE_SIZE + OPTIONAL_HEADER_SIZE_FIELD, 2);
    // The checksum ends 64 + 4 = 68 bytes into the optional header, in PE32 and PE32+ alike, so a
    // shorter header has none to read. The second test keeps the whole optional header inside the
    // head.
    if (optionalSize < CHECKSUM_FIELD + 4 || optionalAt + optionalSize > head.size())
        return notProgram + "its optional header is missing or cut short";
    std::uint32_t magic = readLittleEndian(head, optionalAt, 2);
    if (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC)
        return notProgram + "its optional header is of an unknown kind (" + hex32(magic) + ")";

    // The signature first: signing sets the checksum too, and the signature
    // is what the maker must undo.
    CertificateTable table;
    if (readCertificateTable(head.data() + peAt, head.size() - peAt, &table) && (table.offset != 0 || table.size != 0))
        return "is signed (it has a certificate table of " + std::to_string(table.size) +
               " bytes); packing changes the file and would break the signature, so use the unsigned "
               "installer.exe as built, and sign the package instead (see --sign)";
    std::uint32_t checksum = readLittleEndian(head, optionalAt + CHECKSUM_FIELD, 4);
    if (checksum != 0)
        return "has a PE checksum (" + hex32(checksum) +
               "); packing changes the file, so an installer must have 0 there";
    return "";
}

#ifndef DOWNLOAD_PAGE_PLACEHOLDER
#error "the build gives DOWNLOAD_PAGE_PLACEHOLDER"
#endif
const char *const PLACEHOLDER_DOWNLOAD_PAGE = DOWNLOAD_PAGE_PLACEHOLDER;

bool hasPlaceholderDownloadPage(const Bytes &head) {
    const char *page = PLACEHOLDER_DOWNLOAD_PAGE;
    // Searched as a byte range, because the head is binary: a C string search would end at its
    // first zero byte.
    return std::search(head.begin(), head.end(), page, page + std::strlen(page)) != head.end();
}

CertificateTable certificateTableOf(const Bytes &head) {
    CertificateTable table{0, 0};
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z')
        return table;
    std::uint32_t peAt = peHeadersOffset(head.data());
    // An offset at or past the end would make the size below wrap around; such a file keeps {0,
    // 0}.
    if (peAt < head.size())
        readCertificateTable(head.data() + peAt, head.size() - peAt, &table);
    return table;
}

} // namespace packager
