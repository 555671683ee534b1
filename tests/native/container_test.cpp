// Reading the container header: valid packages, each broken invariant, and
// offsets that would wrap around a 32-bit sum (the layout: docs/format.md).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/crc32c.h"
#include "packager/package_format.h"

namespace {

using packager::Bytes;

// A stand-in installer image: 200 bytes of 'x', as long as a real stub.
Bytes fakeInstaller() {
    return Bytes(200, 'x');
}

Bytes withOffset(Bytes image, std::uint32_t offset) {
    packager::writeContainerHeader(image.data(), "SCR", offset);
    return image;
}

ContainerStatus statusOf(const Bytes &image, ContainerHeader *header = nullptr) {
    ContainerHeader ignored;
    return readContainerHeader(image.data(), image.size(), header ? header : &ignored);
}

TEST(ContainerHeader, ValidPackagesOfBothKinds) {
    for (auto [tag, kind] : {std::pair{"SCR", PackageKind::ScreenSaver}, std::pair{"MOD", PackageKind::Module}}) {
        Bytes package = packager::buildPackage(fakeInstaller(), tag, "Ocean Waves", {1, 2, 3, 4});
        ContainerHeader header;
        ASSERT_EQ(statusOf(package, &header), ContainerStatus::Valid) << tag;
        EXPECT_EQ(header.kind, kind);
        EXPECT_EQ(header.payloadOffset, 200u);
        EXPECT_STREQ(header.nameField, "Ocean Waves");
        EXPECT_EQ(header.payloadLength, 4u);
        EXPECT_EQ(header.payloadStart, 200u + 255u);
        EXPECT_EQ(package[header.payloadStart + 3], 4);
        EXPECT_TRUE(header.hasIntegrityRecord);
        EXPECT_EQ(header.payloadChecksum, crc32cExtend(0, package.data() + header.payloadStart, 4));
    }
}

// The reader over a read function, as the installer and saverpack's
// inspect call it: it reads the head, the name field and the PE headers
// (the padding before a certificate table only when there is one), never
// the payload, and a read that fails ends it with false at that step.
struct Reads {
    const Bytes *package;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> asked;
    size_t failAt = ~size_t(0);
};

bool readFromReads(void *context, std::uint64_t offset, void *buffer, std::uint32_t count) {
    Reads *reads = static_cast<Reads *>(context);
    if (reads->asked.size() == reads->failAt)
        return false;
    reads->asked.push_back({offset, count});
    if (offset + count > reads->package->size())
        return false;
    std::memcpy(buffer, reads->package->data() + offset, count);
    return true;
}

TEST(PackageReader, ReadsOnlyWhatItsStepsNeedAndStopsAtAFailedRead) {
    Bytes package = packager::buildPackage(fakeInstaller(), "SCR", "Ocean Waves", Bytes(100000, 'p'));
    Reads reads{&package, {}};
    ContainerHeader header;
    CertificateTable table;
    ContainerStatus status = ContainerStatus::UnknownKind;
    ASSERT_TRUE(readPackage(readFromReads, &reads, package.size(), &header, &table, &status));
    EXPECT_EQ(status, ContainerStatus::Valid);
    EXPECT_EQ(table.size, 0u);
    std::uint32_t peHeaders = static_cast<std::uint32_t>(package[60]) | package[61] << 8 | package[62] << 16 |
                              static_cast<std::uint32_t>(package[63]) << 24;
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = {{0, CONTAINER_HEADER_END},
                                                                           {200, NAME_FIELD_SIZE}};
    ASSERT_GE(reads.asked.size(), expected.size());
    EXPECT_EQ(reads.asked[0], expected[0]);
    EXPECT_EQ(reads.asked[1], expected[1]);
    // The PE headers where the DOS header points, as far as the file holds them.
    ASSERT_EQ(reads.asked.size(), peHeaders < package.size() ? 3u : 2u);
    for (const auto &read : reads.asked)
        EXPECT_LE(read.first + read.second, 200u + 255u) << "nothing of the payload is read";
    for (size_t failing = 0; failing < reads.asked.size(); ++failing) {
        SCOPED_TRACE("the read that fails: " + std::to_string(failing));
        Reads failed{&package, {}, failing};
        EXPECT_FALSE(readPackage(readFromReads, &failed, package.size(), &header, &table, &status));
    }
}

TEST(ContainerHeader, OlderPackagesWithoutTheRecordReadAsBefore) {
    Bytes package = packager::buildOlderPackage(fakeInstaller(), "MOD", "Ocean Waves", {1, 2, 3, 4});
    ContainerHeader header;
    ASSERT_EQ(statusOf(package, &header), ContainerStatus::Valid);
    EXPECT_FALSE(header.hasIntegrityRecord);
    EXPECT_STREQ(header.nameField, "Ocean Waves");
    EXPECT_EQ(header.payloadLength, 4u);
    // Without the record, what follows the name field is all payload.
    package.push_back(5);
    ASSERT_EQ(statusOf(package, &header), ContainerStatus::Valid);
    EXPECT_EQ(header.payloadLength, 5u);
}

TEST(ContainerHeader, OffsetReadLittleEndianWithoutAlignment) {
    Bytes image(0x8E00 + 255 + 7, 0);
    std::memcpy(image.data() + 84, "SCR", 3);
    const unsigned char offset[] = {0x00, 0x8E, 0x00, 0x00};
    std::memcpy(image.data() + 90, offset, 4);
    ContainerHeader header;
    ASSERT_EQ(statusOf(image, &header), ContainerStatus::Valid);
    EXPECT_EQ(header.payloadOffset, 0x8E00u);
    EXPECT_EQ(header.payloadLength, 7u);
}

TEST(ContainerHeader, OffsetAtLengthMinus255GivesEmptyPayload) {
    Bytes image = withOffset(Bytes(400, 'x'), 400 - 255);
    image[400 - 255] = '\0';
    ContainerHeader header;
    ASSERT_EQ(statusOf(image, &header), ContainerStatus::Valid);
    EXPECT_EQ(header.payloadLength, 0u);
    EXPECT_EQ(header.payloadStart, image.size());
}

TEST(ContainerHeader, EmptyNameIsValid) {
    Bytes package = packager::buildPackage(fakeInstaller(), "MOD", "", {9});
    ContainerHeader header;
    ASSERT_EQ(statusOf(package, &header), ContainerStatus::Valid);
    EXPECT_STREQ(header.nameField, "");
}

struct BrokenCase {
    const char *name;
    Bytes image;
    ContainerStatus status;
};

Bytes truncated(std::size_t length) {
    Bytes image = packager::buildPackage(fakeInstaller(), "SCR", "n", {});
    image.resize(length);
    return image;
}

Bytes nameWithoutNul() {
    Bytes image = packager::buildPackage(fakeInstaller(), "SCR", "n", {5, 5});
    std::memset(image.data() + 200, 'N', 255);
    return image;
}

Bytes nameNulOnlyInPayload() {
    // The first NUL after the name field is the payload's: it must not count.
    Bytes image = withOffset(Bytes(200 + 255, 'x'), 200);
    image.push_back('\0');
    return image;
}

Bytes taggedImage(const char *tag, std::size_t length) {
    Bytes image(length, 'x');
    std::memcpy(image.data() + 84, tag, 3);
    return image;
}

class BrokenContainerTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenContainerTest, IsRecognisedWithoutReadingOutside) {
    // An exact-size heap copy lets AddressSanitizer see any read past the end.
    const Bytes &image = GetParam().image;
    std::vector<unsigned char> exact(image.begin(), image.end());
    exact.shrink_to_fit();
    EXPECT_EQ(statusOf(exact), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, BrokenContainerTest,
    testing::Values(BrokenCase{"Empty", {}, ContainerStatus::UnknownKind},
                    BrokenCase{"TooShortForTag", Bytes(86, 'x'), ContainerStatus::UnknownKind},
                    BrokenCase{"TagButShorterThan94", taggedImage("SCR", 93), ContainerStatus::Damaged},
                    BrokenCase{"ModTagButShorterThan94", taggedImage("MOD", 87), ContainerStatus::Damaged},
                    BrokenCase{"OffsetPastEnd", withOffset(Bytes(400, 'x'), 400), ContainerStatus::Damaged},
                    BrokenCase{"NameFieldOneByteShort", withOffset(Bytes(400, '\0'), 146), ContainerStatus::Damaged},
                    BrokenCase{"OffsetWrapsAround", withOffset(Bytes(400, '\0'), 0xFFFFFF10u),
                               ContainerStatus::Damaged},
                    BrokenCase{"OffsetAllOnes", withOffset(Bytes(400, '\0'), 0xFFFFFFFFu), ContainerStatus::Damaged},
                    BrokenCase{"TruncatedInsideNameField", truncated(300), ContainerStatus::Damaged},
                    BrokenCase{"NameFieldWithoutNul", nameWithoutNul(), ContainerStatus::Damaged},
                    BrokenCase{"NulOnlyAfterNameField", nameNulOnlyInPayload(), ContainerStatus::Damaged},
                    BrokenCase{"LowerCaseScr", taggedImage("scr", 400), ContainerStatus::UnknownKind},
                    BrokenCase{"MixedCaseMod", taggedImage("Mod", 400), ContainerStatus::UnknownKind},
                    BrokenCase{"OtherTag", taggedImage("XYZ", 400), ContainerStatus::UnknownKind},
                    BrokenCase{"NulTag", taggedImage("\0\0\0", 400), ContainerStatus::UnknownKind}),
    [](const testing::TestParamInfo<BrokenCase> &info) { return std::string(info.param.name); });

} // namespace
