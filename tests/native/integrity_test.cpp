// The core pieces behind the integrity record: CRC-32C, the record in the
// name field, the certificate table from the PE headers, and where the
// payload of a package with or without the record, signed or not, ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/certificate_table.h"
#include "core/container.h"
#include "core/crc32c.h"
#include "core/integrity_record.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t crcOf(const std::string &text) {
    return crc32cExtend(0, text.data(), text.size());
}

TEST(Crc32c, GivesTheKnownValuesEveryWay) {
    Bytes ascending(32), descending(32);
    for (int i = 0; i < 32; ++i) {
        ascending[i] = static_cast<unsigned char>(i);
        descending[i] = static_cast<unsigned char>(31 - i);
    }
    struct {
        const char *what;
        Bytes data;
        std::uint32_t crc;
    } cases[] = {
        {"the check string", Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xE3069283},
        {"nothing", Bytes{}, 0},
        {"one letter", Bytes{'a'}, 0xC1D04330},
        // The iSCSI test vectors.
        {"32 zero bytes", Bytes(32, 0x00), 0x8A9136AA},
        {"32 bytes of 0xFF", Bytes(32, 0xFF), 0x62A8AB43},
        {"0 to 31", ascending, 0x46DD794E},
        {"31 to 0", descending, 0x113FDB5C},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crc32cExtend(0, c.data.data(), c.data.size()), c.crc);
        EXPECT_EQ(crc32cExtendPortable(0, c.data.data(), c.data.size()), c.crc);
        if (crc32cHardwareAvailable())
            EXPECT_EQ(crc32cExtendHardware(0, c.data.data(), c.data.size()), c.crc);
    }
}

TEST(Crc32c, ExtendsPieceByPieceAsItStreams) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const std::uint32_t whole = crcOf(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::uint32_t crc = crc32cExtend(0, text.data(), cut);
        EXPECT_EQ(crc32cExtend(crc, text.data() + cut, text.size() - cut), whole) << cut;
    }
}

// The instruction takes 8 bytes at a time from an 8-byte boundary, after a
// byte-by-byte start: every length up to a few words, at every alignment,
// and longer runs, must give the table's values.
TEST(Crc32c, TheInstructionAgreesWithTheTable) {
    if (!crc32cHardwareAvailable())
        GTEST_SKIP() << "this processor has no CRC-32C instruction";
    std::mt19937 random(20240611);
    Bytes data(70000 + 16);
    for (auto &byte : data)
        byte = static_cast<unsigned char>(random());
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 80; ++length)
        lengths.push_back(length);
    for (std::size_t length : {127u, 128u, 129u, 4095u, 4096u, 4097u, 65537u, 70000u})
        lengths.push_back(length);
    for (std::size_t alignment = 0; alignment < 16; ++alignment)
        for (std::size_t length : lengths) {
            const unsigned char *start = data.data() + alignment;
            std::uint32_t seed = static_cast<std::uint32_t>(random());
            ASSERT_EQ(crc32cExtendHardware(seed, start, length), crc32cExtendPortable(seed, start, length))
                << "length " << length << " at alignment " << alignment;
        }
}

TEST(IntegrityRecordField, RoundTripsAndLeavesTheNameAlone) {
    const IntegrityRecord records[] = {
        {0, 0},
        {9, 0xE3069283},
        {0x0102030405060708u, 0xA1B2C3D4u},
        {~std::uint64_t(0), 0xFFFFFFFFu},
    };
    for (const IntegrityRecord &record : records) {
        SCOPED_TRACE(record.payloadLength);
        unsigned char field[NAME_FIELD_SIZE];
        for (std::size_t i = 0; i < sizeof field; ++i)
            field[i] = static_cast<unsigned char>(0x80 + i % 64);
        unsigned char before[NAME_FIELD_SIZE];
        std::memcpy(before, field, sizeof field);
        writeIntegrityRecord(field, record);
        EXPECT_EQ(std::memcmp(field, before, INTEGRITY_MARK_OFFSET), 0) << "bytes 0-238 are the name's";
        IntegrityRecord read{1, 1};
        ASSERT_TRUE(readIntegrityRecord(field, &read));
        EXPECT_EQ(read.payloadLength, record.payloadLength);
        EXPECT_EQ(read.payloadChecksum, record.payloadChecksum);
    }
}

TEST(IntegrityRecordField, HasItsBytesWhereTheFormatSays) {
    unsigned char field[NAME_FIELD_SIZE] = {};
    writeIntegrityRecord(field, {0x0102030405060708u, 0xA1B2C3D4u});
    const unsigned char expected[16] = {0x01, 0x53, 0x56, 0x52, 0x08, 0x07, 0x06, 0x05,
                                        0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(std::memcmp(field + 239, expected, sizeof expected), 0);
    EXPECT_EQ(INTEGRITY_MARK_OFFSET + 16, NAME_FIELD_SIZE);
    EXPECT_EQ(RECORDED_NAME_LIMIT + 1, INTEGRITY_MARK_OFFSET) << "the name's NUL fits before the mark";
}

TEST(IntegrityRecordField, IsThereOnlyWithTheWholeMark) {
    unsigned char field[NAME_FIELD_SIZE] = {};
    IntegrityRecord read;
    EXPECT_FALSE(readIntegrityRecord(field, &read)) << "zero fill: an older package";
    writeIntegrityRecord(field, {9, 0xE3069283});
    for (std::size_t i = 0; i < 4; ++i) {
        unsigned char changed[NAME_FIELD_SIZE];
        std::memcpy(changed, field, sizeof field);
        changed[INTEGRITY_MARK_OFFSET + i] ^= 0x40;
        EXPECT_FALSE(readIntegrityRecord(changed, &read)) << "mark byte " << i;
    }
}

// PE headers as a linker writes them, PE32 or PE32+, with the security
// directory (data directory 4) set, preceded by a DOS header whose e_lfanew
// points at them.
constexpr std::size_t PE_AT = 0x80;

void put(Bytes &bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

struct Headers {
    bool pe32Plus = true;
    std::uint32_t directoryCount = 16;
    std::uint32_t tableOffset = 0;
    std::uint32_t tableSize = 0;
};

std::size_t optionalSizeOf(bool pe32Plus, std::uint32_t directories) {
    return (pe32Plus ? 112 : 96) + 8 * directories;
}

// The headers alone, from "PE\0\0".
Bytes peHeaders(const Headers &h) {
    std::size_t optionalSize = optionalSizeOf(h.pe32Plus, h.directoryCount);
    Bytes bytes(24 + optionalSize, 0);
    std::memcpy(bytes.data(), "PE\0\0", 4);
    put(bytes, 4, 0x8664, 2);
    put(bytes, 4 + 16, optionalSize, 2);
    put(bytes, 24, h.pe32Plus ? 0x20B : 0x10B, 2);
    std::size_t count = 24 + (h.pe32Plus ? 108 : 92);
    put(bytes, count, h.directoryCount, 4);
    if (h.directoryCount > 4) {
        put(bytes, count + 4 + 32, h.tableOffset, 4);
        put(bytes, count + 4 + 36, h.tableSize, 4);
    }
    return bytes;
}

TEST(CertificateTableHeaders, ReadsTheSecurityDirectoryOfBothForms) {
    for (bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        Headers h;
        h.pe32Plus = pe32Plus;
        h.tableOffset = 0x12345678;
        h.tableSize = 0x9ABC;
        Bytes headers = peHeaders(h);
        CertificateTable table{1, 1};
        ASSERT_TRUE(readCertificateTable(headers.data(), headers.size(), &table));
        EXPECT_EQ(table.offset, 0x12345678u);
        EXPECT_EQ(table.size, 0x9ABCu);

        h.tableOffset = h.tableSize = 0;
        headers = peHeaders(h);
        ASSERT_TRUE(readCertificateTable(headers.data(), headers.size(), &table));
        EXPECT_EQ(table.offset, 0u);
        EXPECT_EQ(table.size, 0u);
    }
}

TEST(CertificateTableHeaders, FindsNoneWhereThereIsNone) {
    auto with = [](Bytes bytes, std::size_t at, std::uint64_t value, int size) {
        put(bytes, at, value, size);
        return bytes;
    };
    Headers signedHeaders;
    signedHeaders.tableOffset = 0x1000;
    signedHeaders.tableSize = 0x100;
    const Bytes good = peHeaders(signedHeaders);
    Headers fourDirectories = signedHeaders;
    fourDirectories.directoryCount = 4;
    // Sixteen directories declared, but the optional header is cut before
    // the fifth.
    Bytes shortOptional = with(good, 4 + 16, optionalSizeOf(true, 4), 2);
    struct {
        const char *what;
        Bytes headers;
    } cases[] = {
        {"no PE signature", with(good, 0, 'N', 1)},
        {"NE, not PE", with(good, 0, 0x454E, 2)},
        {"PE\\0\\1", with(good, 3, 1, 1)},
        {"an unknown optional header", with(good, 24, 0x107, 2)},
        {"four data directories: no security directory", peHeaders(fourDirectories)},
        {"an optional header too small for it", shortOptional},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CertificateTable table{1, 1};
        EXPECT_FALSE(readCertificateTable(c.headers.data(), c.headers.size(), &table));
        EXPECT_EQ(table.offset, 0u);
        EXPECT_EQ(table.size, 0u);
    }
}

TEST(CertificateTableHeaders, HeadersCutShortAreReadOnlyAsFarAsTheyGo) {
    for (bool pe32Plus : {false, true}) {
        Headers h;
        h.pe32Plus = pe32Plus;
        h.tableOffset = 0x1000;
        h.tableSize = 0x100;
        const Bytes whole = peHeaders(h);
        // The security directory's entry ends here; anything shorter lacks it.
        const std::size_t needed = 24 + (pe32Plus ? 112 : 96) + 8 * 5;
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            // An exact-size copy, so that AddressSanitizer sees any read past
            // the end.
            Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            cut.shrink_to_fit();
            CertificateTable table{1, 1};
            bool found = readCertificateTable(cut.data(), cut.size(), &table);
            EXPECT_EQ(found, length >= needed) << (pe32Plus ? "PE32+ " : "PE32 ") << length;
            if (found)
                EXPECT_EQ(table.offset, 0x1000u);
        }
    }
}

TEST(CertificateTableHeaders, PeHeadersOffsetIsTheDosHeadersPointer) {
    Bytes dos(64, 0);
    put(dos, 60, 0xFFFFFF80u, 4);
    EXPECT_EQ(peHeadersOffset(dos.data()), 0xFFFFFF80u);
    put(dos, 60, PE_AT, 4);
    EXPECT_EQ(peHeadersOffset(dos.data()), PE_AT);
}

// A package image: a 512-byte installer (DOS header, "SCR" and the payload
// offset 512 in its stub, PE32+ headers at 0x80), the name field, the
// payload. The name field is 512-766, the payload starts at 767.
constexpr std::size_t INSTALLER = 512;
constexpr std::size_t START = INSTALLER + NAME_FIELD_SIZE;

Bytes installerImage() {
    Bytes image(INSTALLER, 0);
    image[0] = 'M';
    image[1] = 'Z';
    put(image, 60, PE_AT, 4);
    std::memcpy(image.data() + 84, "SCR", 3);
    put(image, 90, INSTALLER, 4);
    Bytes headers = peHeaders({});
    std::copy(headers.begin(), headers.end(), image.begin() + PE_AT);
    return image;
}

// Where the security directory lies in installerImage().
constexpr std::size_t SECURITY_ENTRY = PE_AT + 24 + 108 + 4 + 32;

struct Image {
    Bytes bytes;

    Image &name(const std::string &text) {
        std::copy(text.begin(), text.end(), bytes.begin() + INSTALLER);
        return *this;
    }
    Image &record(std::uint64_t length, std::uint32_t checksum = 0) {
        writeIntegrityRecord(bytes.data() + INSTALLER, {length, checksum});
        return *this;
    }
    Image &append(std::size_t count, unsigned char value = 0) {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
    Image &directory(std::uint64_t offset, std::uint64_t size) {
        put(bytes, SECURITY_ENTRY, offset, 4);
        put(bytes, SECURITY_ENTRY + 4, size, 4);
        return *this;
    }
    Image &set(std::size_t at, unsigned char value) {
        bytes.at(at) = value;
        return *this;
    }
    Image &cut(std::size_t length) {
        bytes.resize(length);
        return *this;
    }
};

// A package with the name "n" and a payload of `length` bytes, with or
// without the record.
Image package(std::size_t length, bool recorded = true) {
    Image image{installerImage()};
    image.append(NAME_FIELD_SIZE).name("n").append(length, 0xAB);
    if (recorded)
        image.record(length);
    return image;
}

// The same package, signed: padded to the next 8-byte boundary and a table
// of `tableSize` bytes appended, which the directory names.
Image signedPackage(std::size_t length, bool recorded = true, std::size_t tableSize = 64) {
    Image image = package(length, recorded);
    std::size_t tableAt = (image.bytes.size() + 7) / 8 * 8;
    image.append(tableAt - image.bytes.size()).append(tableSize, 0x5C).directory(tableAt, tableSize);
    return image;
}

struct SpanCase {
    std::string what;
    Bytes image;
    ContainerStatus status;
    std::uint64_t payloadLength = 0; // when Valid
    bool hasRecord = true;           // when Valid
    std::uint32_t padding = 0;       // when Valid: resolvePayloadSpan's
};

std::vector<SpanCase> spanCases() {
    std::vector<SpanCase> cases = {
        {"record, not signed, the file ends with the payload", package(100).bytes, ContainerStatus::Valid, 100},
        {"record, empty payload", package(0).bytes, ContainerStatus::Valid, 0},
        {"record, one byte added", package(100).append(1).bytes, ContainerStatus::Damaged},
        {"record, eight zero bytes added as if padding", package(97).append(8).bytes, ContainerStatus::Damaged},
        {"record, cut short by one byte", package(100).cut(START + 99).bytes, ContainerStatus::Damaged},
        {"record, cut to the name field", package(100).cut(START).bytes, ContainerStatus::Damaged},
        {"record, a length near 2^64", package(100).record(~std::uint64_t(0)).bytes, ContainerStatus::Damaged},
        {"record, a length past 2^32 with the file's low bits",
         package(100).record((std::uint64_t(1) << 32) + 100).bytes, ContainerStatus::Damaged},
        {"record, the name without its NUL in bytes 0-238", package(100).name(std::string(239, 'n')).bytes,
         ContainerStatus::Damaged},
        {"record, a 238-byte name and its NUL", package(100).name(std::string(238, 'n')).bytes, ContainerStatus::Valid,
         100},
        {"no record, a 239-byte name: older packages held it", package(100, false).name(std::string(239, 'n')).bytes,
         ContainerStatus::Valid, 100, false},
        {"no record, bytes added are payload", package(100, false).append(3).bytes, ContainerStatus::Valid, 103, false},
    };
    // Signed, with every amount of padding: payloads of 97-104 bytes end at
    // 864-871 (767 + length).
    for (std::size_t length = 97; length <= 104; ++length) {
        auto padding = static_cast<std::uint32_t>((8 - (START + length) % 8) % 8);
        cases.push_back({"record, signed after " + std::to_string(padding) + " bytes of padding",
                         signedPackage(length).bytes, ContainerStatus::Valid, length, true, padding});
    }
    // 100 bytes: the payload ends at 867, the table begins at 872 and ends
    // the file at 936.
    std::size_t end = START + 100;
    cases.insert(
        cases.end(),
        {
            {"record, signed, a non-zero padding byte", signedPackage(100).set(end + 2, 1).bytes,
             ContainerStatus::Damaged},
            {"record, signed, the table one boundary late",
             package(100).append(13).append(64, 0x5C).directory(880, 64).bytes, ContainerStatus::Damaged},
            {"record, signed, the table not at a boundary", package(100).append(64, 0x5C).directory(end, 64).bytes,
             ContainerStatus::Damaged},
            {"record, signed, bytes added after the table", signedPackage(100).append(8).bytes,
             ContainerStatus::Damaged},
            {"record, signed, the table runs past the end", signedPackage(100).directory(872, 65).bytes,
             ContainerStatus::Damaged},
            {"record, signed, the table far outside the file", signedPackage(100).directory(0xFFFFFFF8u, 64).bytes,
             ContainerStatus::Damaged},
            {"record, signed, the table inside the payload", signedPackage(100).directory(864, 72).bytes,
             ContainerStatus::Damaged},
            {"record, signed, the table over the name field",
             signedPackage(100).directory(INSTALLER, 936 - INSTALLER).bytes, ContainerStatus::Damaged},
            {"record, signed, an empty table", signedPackage(100).directory(872, 0).bytes, ContainerStatus::Damaged},
            {"record, a directory of size only", package(100).directory(0, 8).bytes, ContainerStatus::Damaged},
            // Without the record, a table that ends the file after the name
            // field is left out; the padding before it stays in.
            {"no record, signed", signedPackage(100, false).bytes, ContainerStatus::Valid, 105, false},
            {"no record, signed, empty payload", signedPackage(0, false).bytes, ContainerStatus::Valid,
             (8 - START % 8) % 8, false},
            {"no record, the table over the name field", signedPackage(100, false).directory(700, 236).bytes,
             ContainerStatus::Valid, 169, false},
            {"no record, the table at the name field's end",
             signedPackage(100, false).directory(START, 936 - START).bytes, ContainerStatus::Valid, 0, false},
            {"no record, the table not ending the file", signedPackage(100, false).append(8).bytes,
             ContainerStatus::Valid, 177, false},
            {"no record, the table past the end", signedPackage(100, false).directory(872, 1000).bytes,
             ContainerStatus::Valid, 169, false},
        });
    return cases;
}

// The installer's way, piece by piece as it reads its file: the head, the
// name field, the PE headers, the span, the padding.
ContainerStatus readPieceByPiece(const Bytes &image, ContainerHeader *header, std::uint32_t *padding) {
    std::size_t headLength = std::min<std::size_t>(image.size(), CONTAINER_HEADER_END);
    ContainerStatus status = readContainerHead(image.data(), headLength, image.size(), header);
    if (status != ContainerStatus::Valid)
        return status;
    std::memcpy(header->nameField, image.data() + header->payloadOffset, NAME_FIELD_SIZE);
    status = readNameField(header);
    if (status != ContainerStatus::Valid)
        return status;
    CertificateTable table{0, 0};
    std::uint32_t at = peHeadersOffset(image.data());
    if (at < image.size())
        readCertificateTable(image.data() + at, std::min<std::size_t>(PE_HEADERS_SIZE, image.size() - at), &table);
    status = resolvePayloadSpan(header, image.size(), table, padding);
    if (status != ContainerStatus::Valid)
        return status;
    return isZeroPadding(image.data() + header->payloadStart + header->payloadLength, *padding)
               ? ContainerStatus::Valid
               : ContainerStatus::Damaged;
}

void PrintTo(const SpanCase &c, std::ostream *out) {
    *out << c.what;
}

class PayloadSpanTest : public testing::TestWithParam<SpanCase> {};

TEST_P(PayloadSpanTest, EndsWhereTheRecordAndTheSignatureSay) {
    const SpanCase &c = GetParam();
    // An exact-size heap copy lets AddressSanitizer see any read past the end.
    Bytes exact(c.image.begin(), c.image.end());
    exact.shrink_to_fit();
    ContainerHeader whole;
    ASSERT_EQ(readContainerHeader(exact.data(), exact.size(), &whole), c.status);
    ContainerHeader pieces;
    std::uint32_t padding = 99;
    ASSERT_EQ(readPieceByPiece(exact, &pieces, &padding), c.status) << "piece by piece";
    if (c.status != ContainerStatus::Valid)
        return;
    for (const ContainerHeader *header : {&whole, &pieces}) {
        EXPECT_EQ(header->payloadStart, START);
        EXPECT_EQ(header->payloadLength, c.payloadLength);
        EXPECT_EQ(header->hasIntegrityRecord, c.hasRecord);
        EXPECT_LE(header->payloadStart + header->payloadLength, exact.size());
    }
    EXPECT_EQ(padding, c.padding);
}

std::string caseName(const testing::TestParamInfo<SpanCase> &info) {
    std::string name;
    for (char c : info.param.what)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Packages, PayloadSpanTest, testing::ValuesIn(spanCases()), caseName);

// resolvePayloadSpan's own arithmetic, on header values no small image can
// hold: offsets near 2^32 and past it must not wrap around.
TEST(PayloadSpan, NoWrapAroundNearTheLimits) {
    ContainerHeader header{};
    header.payloadOffset = 0xFFFFFF00u;
    header.payloadStart = 0xFFFFFF00u + NAME_FIELD_SIZE;
    header.payloadLength = 9;
    header.hasIntegrityRecord = true;
    std::uint64_t end = header.payloadStart + 9; // 0x1_0000_0008
    std::uint32_t padding = 99;
    EXPECT_EQ(resolvePayloadSpan(&header, end, {0, 0}, &padding), ContainerStatus::Valid);
    EXPECT_EQ(padding, 0u);
    EXPECT_EQ(resolvePayloadSpan(&header, end + 64, {end, 64}, &padding), ContainerStatus::Valid);
    EXPECT_EQ(resolvePayloadSpan(&header, end + 64, {end & 0xFFFFFFFFu, 64}, &padding), ContainerStatus::Damaged)
        << "an offset that lost its top bit is not the table";
    EXPECT_EQ(resolvePayloadSpan(&header, end + 64, {end, ~std::uint64_t(0)}, &padding), ContainerStatus::Damaged);
}

} // namespace
