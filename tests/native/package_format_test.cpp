// The package writer and reader agree on the layout, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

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
    for (std::size_t i = 1000 + 9; i < 1000 + 255; ++i)
        ASSERT_EQ(package[i], 0) << i;
    EXPECT_EQ(package[1255], 0xAA);
    EXPECT_EQ(package[1256], 0xBB);

    std::string reason;
    auto info = packager::readPackage(package, &reason);
    ASSERT_TRUE(info) << reason;
    EXPECT_EQ(info->tag, "MOD");
    EXPECT_EQ(info->name, "Night Sky");
    EXPECT_EQ(info->payloadOffset, 1000u);
    EXPECT_EQ(info->payloadSize, 2u);
}

TEST(PackageFormat, ReaderSaysWhyAPackageIsRefused) {
    std::string reason;
    EXPECT_FALSE(packager::readPackage(Bytes(300, 'x'), &reason));
    EXPECT_NE(reason.find("not a package"), std::string::npos) << reason;
    Bytes damaged = packager::buildPackage(Bytes(300, 'x'), "SCR", "n", {});
    damaged.resize(400);
    EXPECT_FALSE(packager::readPackage(damaged, &reason));
    EXPECT_NE(reason.find("damaged"), std::string::npos) << reason;
}

} // namespace
