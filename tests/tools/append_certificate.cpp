// Stands in for a signing tool in the tests of saverpack.exe --sign: signs a
// program the way Authenticode tools lay a signature out (zero padding to
// an 8-byte boundary, a certificate table, the PE header's security
// directory naming it), without a real certificate.
//   append_certificate FILE            signs FILE in place (as signtool)
//   append_certificate FILE OUTPUT     writes the signed copy to OUTPUT and
//                                      leaves FILE as it was (as osslsigncode)
// Ends 0 when signed; 2 for a file it cannot read or write, or that is no
// PE program.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> readAll(const wchar_t *path, bool *ok) {
    std::vector<unsigned char> bytes;
    FILE *file = _wfopen(path, L"rb");
    *ok = file != nullptr;
    if (!file)
        return bytes;
    unsigned char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    *ok = !std::ferror(file);
    std::fclose(file);
    return bytes;
}

bool writeAll(const wchar_t *path, const std::vector<unsigned char> &bytes) {
    FILE *file = _wfopen(path, L"wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

void put32(std::vector<unsigned char> &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The file offset of the security directory's entry, or 0 for no PE file.
size_t securityEntry(const std::vector<unsigned char> &bytes) {
    if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z')
        return 0;
    uint32_t headers;
    std::memcpy(&headers, &bytes[60], 4);
    if (headers > bytes.size() || bytes.size() - headers < 24 + 2 || std::memcmp(&bytes[headers], "PE\0\0", 4) != 0)
        return 0;
    size_t optional = headers + 24;
    unsigned magic = bytes[optional] | bytes[optional + 1] << 8;
    size_t directories = optional + (magic == 0x20B ? 112 : 96);
    size_t entry = directories + 4 * 8;
    return entry + 8 <= bytes.size() ? entry : 0;
}

} // namespace

int main() {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2 || count > 3) {
        std::fprintf(stderr, "usage: append_certificate FILE [OUTPUT]\n");
        return 2;
    }
    bool ok;
    std::vector<unsigned char> bytes = readAll(arguments[1], &ok);
    size_t entry = securityEntry(bytes);
    if (!ok || entry == 0) {
        std::fprintf(stderr, "append_certificate: cannot sign %ls\n", arguments[1]);
        return 2;
    }
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    // WIN_CERTIFICATE: its length, revision 2.0, PKCS #7 signed data, and
    // bytes that stand for the signature.
    const uint32_t tableSize = 8 + 56;
    size_t table = bytes.size();
    bytes.resize(table + tableSize, 0x5A);
    put32(bytes, table, tableSize);
    put32(bytes, table + 4, 0x0002u << 16 | 0x0200u);
    put32(bytes, entry, static_cast<uint32_t>(table));
    put32(bytes, entry + 4, tableSize);
    if (!writeAll(arguments[count - 1], bytes)) {
        std::fprintf(stderr, "append_certificate: cannot write %ls\n", arguments[count - 1]);
        return 2;
    }
    std::printf("append_certificate: signed %ls\n", arguments[count - 1]);
    return 0;
}
