// The package writer and reader agree on the layout, byte for byte, with
// the integrity record and in the older layout without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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
