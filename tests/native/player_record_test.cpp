// The player record's fields in memory: the folder is never read past its
// field, and writing the module path changes nothing but the path and NUL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/player_record_fields.h"

namespace {

// A record full of non-zero bytes, so that any stray change shows.
std::vector<unsigned char> filledRecord() {
    std::vector<unsigned char> record(PLAYER_RECORD_SIZE);
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<unsigned char>(0x41 + i % 26);
    return record;
}

void setDirectory(std::vector<unsigned char> &record, const std::string &folder) {
    std::memcpy(record.data() + PLAYER_DIRECTORY_OFFSET, folder.c_str(), folder.size() + 1);
}

TEST(PlayerRecordFolder, IsReadUpToItsNul) {
    auto record = filledRecord();
    setDirectory(record, "C:\\Program Files\\Player\\");
    ASSERT_NE(playerDirectoryOf(record.data()), nullptr);
    EXPECT_STREQ(playerDirectoryOf(record.data()), "C:\\Program Files\\Player\\");
    EXPECT_EQ(playerDirectoryOf(record.data()), reinterpret_cast<const char *>(record.data() + PLAYER_DIRECTORY_OFFSET))
        << "the record's own field";

    setDirectory(record, "");
    ASSERT_NE(playerDirectoryOf(record.data()), nullptr);
    EXPECT_STREQ(playerDirectoryOf(record.data()), "") << "an empty folder is accepted";

    setDirectory(record, std::string(254, 'd'));
    ASSERT_NE(playerDirectoryOf(record.data()), nullptr) << "NUL in the field's last byte";
    EXPECT_EQ(std::strlen(playerDirectoryOf(record.data())), 254u);
}

TEST(PlayerRecordFolder, WithoutNulInItsFieldIsRefused) {
    auto record = filledRecord(); // bytes 255..509 hold no NUL; 510 on neither
    EXPECT_EQ(playerDirectoryOf(record.data()), nullptr);
    record[PLAYER_DIRECTORY_OFFSET + PLAYER_DIRECTORY_SIZE] = '\0'; // a NUL just past the field
    EXPECT_EQ(playerDirectoryOf(record.data()), nullptr);
}

TEST(PlayerRecordModulePath, ChangesOnlyThePathAndItsNul) {
    for (const std::string &path :
         {std::string("C:\\Program Files\\Player\\Night Sky.ss"), std::string(""), std::string(255, 'm')}) {
        SCOPED_TRACE(path.size());
        auto before = filledRecord();
        auto record = before;
        ASSERT_TRUE(writeModulePath(record.data(), path.c_str()));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(record.data() + MODULE_PATH_OFFSET)), path);
        for (size_t i = 0; i < record.size(); ++i)
            if (i < MODULE_PATH_OFFSET || i > MODULE_PATH_OFFSET + path.size())
                ASSERT_EQ(record[i], before[i]) << "byte " << i << " changed";
    }
}

TEST(PlayerRecordModulePath, LongerThan255CharactersIsRefusedUnchanged) {
    auto before = filledRecord();
    auto record = before;
    EXPECT_FALSE(writeModulePath(record.data(), std::string(256, 'm').c_str()));
    EXPECT_EQ(record, before);
}

TEST(PlayerFolder, OnlyAbsoluteFoldersSayWhereThePlayerIs) {
    struct Case {
        const char *folder;
        bool absolute;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Player\\", true},
        {"d:\\Player", true}, // the final backslash may be missing
        {"C:\\", true},
        {"\\\\server\\share\\Player\\", true},
        {"\\\\server\\share", true},
        {"", false},
        {"Player\\", false},
        {".\\Player\\", false},
        {"\\Player\\", false}, // the current drive's root: still relative
        {"C:Player\\", false}, // relative to drive C's current folder
        {"1:\\Player\\", false},
        {"\\\\server\\", false},
        {"\\\\server", false},
        {"\\\\\\share\\", false},
        {"\\\\?\\C:\\Player\\", false},
        {"\\\\.\\C:\\Player\\", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAbsoluteFolder(c.folder), c.absolute) << c.folder;
}

bool noLeadBytes(unsigned char) {
    return false;
}

// Shift-JIS, as a double-byte code page: lead bytes 0x81-0x9F and 0xE0-0xFC.
bool shiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TEST(PlayerFolder, GetsItsFinalBackslashOnceAndOnlyWhenItFits) {
    char out[PLAYER_DIRECTORY_SIZE + 1];
    ASSERT_TRUE(copyFolderWithBackslash(out, "C:\\Player", noLeadBytes));
    EXPECT_STREQ(out, "C:\\Player\\");
    ASSERT_TRUE(copyFolderWithBackslash(out, "C:\\Player\\", noLeadBytes));
    EXPECT_STREQ(out, "C:\\Player\\") << "not doubled";
    std::string longest(254, 'p'); // the field's most: 254 characters and the NUL
    ASSERT_TRUE(copyFolderWithBackslash(out, longest.c_str(), noLeadBytes));
    EXPECT_EQ(std::string(out), longest + "\\");
}

// In a double-byte code page the byte 0x5C may be the second half of a
// character ("\x95\x5C" is one character in Shift-JIS): the last character
// decides, not the last byte.
TEST(PlayerFolder, ABackslashByteInsideACharacterIsNoFinalBackslash) {
    struct Case {
        const char *what;
        const char *folder;
        const char *expected;
    } cases[] = {
        {"a trail byte 0x5C", "C:\\\x95\x5C", "C:\\\x95\x5C\\"},
        {"a trail byte 0x5C, then the backslash", "C:\\\x95\x5C\\", "C:\\\x95\x5C\\"},
        {"a two-byte character, then the backslash", "C:\\\x82\xA0\\", "C:\\\x82\xA0\\"},
        {"a lead byte alone at the end", "C:\\\x95", "C:\\\x95\\"},
        {"single-byte characters", "C:\\Player\\", "C:\\Player\\"},
    };
    for (const Case &c : cases) {
        char out[PLAYER_DIRECTORY_SIZE + 1];
        ASSERT_TRUE(copyFolderWithBackslash(out, c.folder, shiftJisLeadByte)) << c.what;
        EXPECT_STREQ(out, c.expected) << c.what;
    }
}

} // namespace
