// The remover's image, made in place from the package's first bytes: its
// tag, no security directory, and with the integrity record an empty
// payload recorded; every other byte as the package has it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/certificate_table.h"
#include "core/container.h"
#include "core/integrity_record.h"
#include "core/remover_image.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t PAYLOAD_OFFSET = 0x200;
constexpr std::size_t PE_AT = 0x80;
constexpr std::size_t SECURITY_ENTRY = PE_AT + 24 + 112 + 4 * 8; // PE32+: after the count, directory 4

// A package's head: a DOS header that points at PE32+ headers with a
// security directory entry, bytes that differ from each other everywhere
// else, and the name field at PAYLOAD_OFFSET.
Bytes packageHead(bool withRecord) {
    Bytes head(PAYLOAD_OFFSET + NAME_FIELD_SIZE);
    for (std::size_t i = 0; i < head.size(); ++i)
        head[i] = static_cast<unsigned char>(0x90 + i % 97);
    std::memcpy(&head[KIND_TAG_OFFSET], "SCR", 3);
    for (int i = 0; i < 4; ++i) {
        head[PAYLOAD_OFFSET_OFFSET + i] = static_cast<unsigned char>(PAYLOAD_OFFSET >> (8 * i));
        head[PE_HEADERS_POINTER_OFFSET + i] = static_cast<unsigned char>(PE_AT >> (8 * i));
    }
    std::memcpy(&head[PE_AT], "PE\0\0", 4);
    head[PE_AT + 4 + 16] = 240; // the optional header's size
    head[PE_AT + 4 + 17] = 0;
    head[PE_AT + 24] = 0x0B; // PE32+
    head[PE_AT + 25] = 0x02;
    std::memset(&head[PE_AT + 24 + 108], 0, 4);
    head[PE_AT + 24 + 108] = 16; // sixteen directories
    unsigned char *name = &head[PAYLOAD_OFFSET];
    std::memset(name, 0, NAME_FIELD_SIZE);
    std::memcpy(name, "Ocean Waves", 12);
    if (withRecord)
        writeIntegrityRecord(name, {0x0102030405060708u, 0xA1B2C3D4u});
    return head;
}

TEST(RemoverImage, TagNoSignatureAndAnEmptyPayloadRecorded) {
    const struct {
        PackageKind remover;
        const char *tag;
        bool withRecord;
    } cases[] = {
        {PackageKind::ScreenSaverRemover, "RMS", true},
        {PackageKind::UserScreenSaverRemover, "RUS", false},
        {PackageKind::ModuleRemover, "RMM", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        Bytes image = packageHead(c.withRecord);
        Bytes expected = image;
        std::memcpy(&expected[KIND_TAG_OFFSET], c.tag, 3);
        std::memset(&expected[SECURITY_ENTRY], 0, 8);
        if (c.withRecord) // the mark stays; the length and the CRC-32C of no bytes are 0
            std::memset(&expected[PAYLOAD_OFFSET + INTEGRITY_LENGTH_OFFSET], 0, 12);
        ASSERT_TRUE(makeRemoverImage(image.data(), image.size(), PAYLOAD_OFFSET, c.remover));
        EXPECT_EQ(image, expected);
        IntegrityRecord record{1, 1};
        EXPECT_EQ(readIntegrityRecord(&image[PAYLOAD_OFFSET], &record), c.withRecord);
        if (c.withRecord) {
            EXPECT_EQ(record.payloadLength, 0u);
            EXPECT_EQ(record.payloadChecksum, 0u);
        }
    }
}

TEST(RemoverImage, RefusedChangingNothing) {
    const Bytes head = packageHead(true);
    const struct {
        const char *what;
        std::size_t length;
        std::uint32_t payloadOffset;
        PackageKind remover;
    } cases[] = {
        {"not a remover's kind", head.size(), PAYLOAD_OFFSET, PackageKind::ScreenSaver},
        {"no kind", head.size(), PAYLOAD_OFFSET, PackageKind::Unknown},
        {"bytes after the name field", head.size(), PAYLOAD_OFFSET - 1, PackageKind::ModuleRemover},
        {"the name field cut short", head.size() - 1, PAYLOAD_OFFSET, PackageKind::ModuleRemover},
        {"an offset past the end", head.size(), static_cast<std::uint32_t>(head.size() + 1),
         PackageKind::ModuleRemover},
        {"fewer bytes than the container header", CONTAINER_HEADER_END - 1, 0, PackageKind::ModuleRemover},
    };
    for (const auto &c : cases) {
        Bytes image = head;
        EXPECT_FALSE(makeRemoverImage(image.data(), c.length, c.payloadOffset, c.remover)) << c.what;
        EXPECT_EQ(image, head) << c.what;
    }
}

} // namespace
