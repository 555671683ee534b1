// The package writer and reader agree on the layout, byte for byte, with
// the integrity record and in the older layout without it. The layout is
// stated in docs/format.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/package_details.h"
#include "packager/package_format.h"

namespace {

using packager::Bytes;

TEST(PackageFormat, WritesTagOffsetNameAndPayloadInPlace) {
    Bytes installer(1000);
    for (std::size_t i = 0; i < installer.size(); ++i)
        installer[i] = static_cast<unsigned char>(i * 7);
    Bytes package = packager::buildPackage(installer, "MOD", "Night Sky", {0xAA, 0xBB});

    ASSERT_EQ(package.size(), 1000u + 255 + 2);
    EXPECT_EQ(std::memcmp(package.data() + 84, "MOD", 3), 0);
    const unsigned char offset[] = {0xE8, 0x03, 0x00, 0x00}; // 1000
    EXPECT_EQ(std::memcmp(package.data() + 90, offset, 4), 0);
    // Everything else of the installer is left as it was, 87..89 included.
    for (std::size_t i = 0; i < 1000; ++i)
        if ((i < 84 || i > 86) && (i < 90 || i > 93))
            ASSERT_EQ(package[i], installer[i]) << i;
    EXPECT_STREQ(reinterpret_cast<const char *>(package.data() + 1000), "Night Sky");
    for (std::size_t i = 1000 + 9; i < 1000 + 239; ++i)
        ASSERT_EQ(package[i], 0) << i;
    // The record: the mark, the length 2 and the CRC-32C of AA BB, 0xE4E4448D
    // (computed bit by bit), each little-endian.
    const unsigned char record[] = {0x01, 0x53, 0x56, 0x52, 2, 0, 0, 0, 0, 0, 0, 0, 0x8D, 0x44, 0xE4, 0xE4};
    for (std::size_t i = 0; i < sizeof record; ++i)
        EXPECT_EQ(package[1239 + i], record[i]) << 1239 + i;
    EXPECT_EQ(package[1255], 0xAA);
    EXPECT_EQ(package[1256], 0xBB);

    std::string reason;
    auto info = packager::readPackage(package, &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_EQ(info->tag, "MOD");
    EXPECT_EQ(info->name, "Night Sky");
    EXPECT_EQ(info->payloadOffset, 1000u);
    EXPECT_EQ(info->payloadSize, 2u);
    EXPECT_TRUE(info->hasIntegrityRecord);
    EXPECT_EQ(info->payloadChecksum, 0xE4E4448Du);
}

TEST(PackageFormat, TheOlderLayoutHasZeroFillWhereTheRecordGoes) {
    Bytes installer(1000, 0x11);
    Bytes payload{0xAA, 0xBB};
    Bytes older = packager::buildOlderPackage(installer, "SCR", "Night Sky", payload);
    Bytes current = packager::buildPackage(installer, "SCR", "Night Sky", payload);
    ASSERT_EQ(older.size(), current.size());
    for (std::size_t i = 1000 + 9; i < 1000 + 255; ++i)
        ASSERT_EQ(older[i], 0) << i;
    EXPECT_TRUE(std::equal(older.begin(), older.begin() + 1239, current.begin()));
    EXPECT_TRUE(std::equal(older.begin() + 1255, older.end(), current.begin() + 1255));

    std::string reason;
    auto info = packager::readPackage(older, &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_FALSE(info->hasIntegrityRecord);
    EXPECT_EQ(info->payloadSize, 2u);
}

TEST(PackageFormat, NameFieldsHoldTheNameItsNulAndTheRecordApart) {
    // 254 bytes still fit the older field, and 238 the one with the record;
    // a longer name is cut so that the NUL and the record keep their bytes.
    const IntegrityRecord record{0x0102030405060708u, 0xA1B2C3D4u};
    for (std::size_t length : {std::size_t(0), std::size_t(238), std::size_t(254), std::size_t(300)}) {
        SCOPED_TRACE(length);
        std::string name(length, 'n');
        Bytes older = packager::nameField(name);
        ASSERT_EQ(older.size(), 255u);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(older.data())), name.substr(0, 254));
        IntegrityRecord read;
        EXPECT_FALSE(readIntegrityRecord(older.data(), &read));

        Bytes recorded = packager::nameField(name, record);
        ASSERT_EQ(recorded.size(), 255u);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(recorded.data())), name.substr(0, 238));
        ASSERT_TRUE(readIntegrityRecord(recorded.data(), &read));
        EXPECT_EQ(read.payloadLength, record.payloadLength);
        EXPECT_EQ(read.payloadChecksum, record.payloadChecksum);
    }
}

// The details follow the name's NUL: the publisher, its NUL, the version,
// its NUL (an empty text's NUL too), zero fill to byte 238, the record after.
// The core's reader takes back what was written.
TEST(PackageFormat, NameFieldsHoldTheDetailsAfterTheNamesNul) {
    using namespace std::string_literals;
    const IntegrityRecord record{3, 0xA1B2C3D4u};
    const struct {
        const char *what;
        std::string name;
        packager::Details details;
        std::string texts; // bytes 0-238 up to their zero fill
    } cases[] = {
        {"none", "Ocean Waves", {}, "Ocean Waves"},
        {"both",
         "Ocean Waves",
         {"Example Studio", "1.2.0"},
         "Ocean Waves\0Example Studio\0"
         "1.2.0"s},
        {"a publisher only", "N", {"Pub", ""}, "N\0Pub"s},
        {"a version only",
         "N",
         {"", "1.0"},
         "N\0\0"
         "1.0"s},
        {"an empty name",
         "",
         {"Pub", "1"},
         "\0Pub\0"
         "1"s},
        {"bytes 0-238 exactly",
         std::string(149, 'n'),
         {std::string(64, 'p'), "65535.65535.65535.65535"},
         std::string(149, 'n') + "\0"s + std::string(64, 'p') + "\0"s + "65535.65535.65535.65535"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes field = packager::nameField(c.name, record, c.details);
        ASSERT_EQ(field.size(), 255u);
        std::string expected = c.texts + std::string(239 - c.texts.size(), '\0');
        EXPECT_EQ(std::string(field.begin(), field.begin() + 239), expected);
        IntegrityRecord read;
        ASSERT_TRUE(readIntegrityRecord(field.data(), &read));
        EXPECT_EQ(read.payloadChecksum, record.payloadChecksum);

        PackageDetails details;
        ASSERT_EQ(readPackageDetails(reinterpret_cast<const char *>(field.data()), &details), DetailsProblem::None);
        EXPECT_EQ(details.publisher, c.details.publisher);
        EXPECT_EQ(details.version, c.details.version);
        // A whole package, read back by the library's reader.
        std::string reason;
        auto info = packager::readPackage(packager::buildPackage(Bytes(300, 'x'), "MOD", c.name, {1, 2, 3}, c.details),
                                          &reason);
        ASSERT_TRUE(info) << reason;
        EXPECT_EQ(info->name, c.name);
        EXPECT_EQ(info->details.publisher, c.details.publisher);
        EXPECT_EQ(info->details.version, c.details.version);
    }
    // The older layout has no details: buildPackage of a name too long for
    // the record gives it, without them.
    Bytes older = packager::buildPackage(Bytes(300, 'x'), "MOD", std::string(240, 'n'), {1}, {"Pub", "1"});
    EXPECT_TRUE(older == packager::buildOlderPackage(Bytes(300, 'x'), "MOD", std::string(240, 'n'), {1}));
}

TEST(PackageFormat, ReaderSaysWhyAPackageIsRefused) {
    std::string reason;
    EXPECT_FALSE(packager::readPackage(Bytes(300, 'x'), &reason));
    EXPECT_NE(reason.find("not a package"), std::string::npos) << reason;
    Bytes damaged = packager::buildPackage(Bytes(300, 'x'), "SCR", "n", {});
    damaged.resize(400);
    EXPECT_FALSE(packager::readPackage(damaged, &reason));
    EXPECT_NE(reason.find("damaged"), std::string::npos) << reason;

    // The checksum, which only a reader of the whole payload can check.
    Bytes changed = packager::buildPackage(Bytes(300, 'x'), "SCR", "n", {1, 2, 3});
    changed.back() ^= 1;
    EXPECT_FALSE(packager::readPackage(changed, &reason));
    EXPECT_EQ(reason, "damaged: the payload's CRC-32C differs from the one its integrity record gives");
    // Without the record, nothing tells a changed payload.
    Bytes olderChanged = packager::buildOlderPackage(Bytes(300, 'x'), "SCR", "n", {1, 2, 3});
    olderChanged.back() ^= 1;
    EXPECT_TRUE(packager::readPackage(olderChanged, &reason)) << reason;
}

} // namespace
