// Display names go from UTF-8 into an ANSI code page exactly, or not at all.
#include <gtest/gtest.h>

#include <string>

#include "packager/codepage.h"

namespace {

TEST(Utf8Validity, FindsTheFirstIllFormedByte) {
    struct {
        const char *what;
        std::string text;
        std::size_t invalidAt;
    } cases[] = {
        {"ASCII", "Ocean Waves", std::string::npos},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8C\x8A", std::string::npos},
        {"highest code point", "\xF4\x8F\xBF\xBF", std::string::npos},
        {"stray continuation byte", "ab\x80", 2},
        {"lead byte without continuation", "\xC3(", 0},
        {"cut short at the end", "abc\xE2\x82", 3},
        {"overlong slash", "\xC0\xAF", 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0},
        {"UTF-16 surrogate", "x\xED\xA0\x80", 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"not a lead byte", "\xFF", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(packager::findInvalidUtf8(c.text), c.invalidAt) << c.what;
}

TEST(CodePageConversion, ConvertsWhatTheCodePageHolds) {
    struct {
        const char *utf8;
        unsigned codePage;
        const char *expected;
    } cases[] = {
        {"N\xC3\xA4" "chtliche Wellen", 1252, "N\xE4" "chtliche Wellen"},
        {"\xE2\x82\xAC", 1252, "\x80"},            // the euro sign
        {"\xCE\xA9mega", 1253, "\xD9mega"},         // Greek capital omega
        {"\xE5\xA4\x9C", 932, "\x96\xE9"},          // a kanji, two bytes in Shift JIS
        {"\xC5\x81" "\xC3\xB3" "d\xC5\xBA", 1250, "\xA3\xF3" "d\x9F"},
        {"", 1252, ""},
    };
    for (const auto &c : cases) {
        std::string converted, error;
        ASSERT_TRUE(packager::utf8ToCodePage(c.utf8, c.codePage, &converted, &error))
            << c.utf8 << " in " << c.codePage << ": " << error;
        EXPECT_EQ(converted, c.expected) << c.utf8 << " in " << c.codePage;
        std::string back;
        ASSERT_TRUE(packager::codePageToUtf8(converted, c.codePage, &back));
        EXPECT_EQ(back, c.utf8) << c.codePage;
    }
}

// No best fit ("Ł" to "L") and no default character ('?'): the caller is
// told which character does not fit.
TEST(CodePageConversion, RefusesWhatTheCodePageCannotRepresent) {
    struct {
        const char *utf8;
        unsigned codePage;
        const char *error;
    } cases[] = {
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", 1252,
         "has a character that code page 1252 cannot represent: '\xC5\x81' (U+0141)"},
        {"a\xE5\xA4\x9C", 1252, "has a character that code page 1252 cannot represent: '\xE5\xA4\x9C' (U+591C)"},
        {"\xF0\x9F\x8C\x8A", 932, "has a character that code page 932 cannot represent: '\xF0\x9F\x8C\x8A' (U+1F30A)"},
        {"ab\xC3", 1252, "is not valid UTF-8 (byte 0xC3 at position 2)"},
    };
    for (const auto &c : cases) {
        std::string converted = "unchanged", error;
        EXPECT_FALSE(packager::utf8ToCodePage(c.utf8, c.codePage, &converted, &error)) << c.utf8;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(converted, "unchanged");
    }
}

TEST(CodePageConversion, OffersOnlyTheWindowsAnsiCodePages) {
    for (unsigned codePage : {874u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1258u})
        EXPECT_TRUE(packager::isSupportedCodePage(codePage)) << codePage;
    // EBCDIC, DOS, UTF-8 and what is no code page at all.
    for (unsigned codePage : {37u, 437u, 850u, 1249u, 1259u, 65001u, 0u})
        EXPECT_FALSE(packager::isSupportedCodePage(codePage)) << codePage;
}

} // namespace
