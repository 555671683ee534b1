// Which display names can become a file name, and where a refused one goes
// wrong: the one check that the installer and saverpack share.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/display_name.h"

namespace {

struct NameCase {
    std::string name;
    NameProblem problem;
    size_t at = 0; // the byte where the refused character begins
};

std::string spelt(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        char escape[8];
        std::snprintf(escape, sizeof escape, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
        out += escape;
    }
    return out;
}

constexpr NameProblem OK = NameProblem::None;
constexpr NameProblem NOT_UTF8 = NameProblem::NotUtf8;
constexpr NameProblem CONTROL = NameProblem::Control;
constexpr NameProblem FORBIDDEN = NameProblem::Forbidden;
constexpr NameProblem DOTS = NameProblem::OnlyDots;
constexpr NameProblem DEVICE = NameProblem::DeviceName;
constexpr NameProblem INVISIBLE = NameProblem::InvisibleMark;

class DisplayNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, IsJudgedAsAPlainFileName) {
    const NameCase &c = GetParam();
    size_t at = 99;
    EXPECT_EQ(findNameProblem(c.name.c_str(), 255, &at), c.problem) << '"' << spelt(c.name) << '"';
    EXPECT_EQ(at, c.at) << '"' << spelt(c.name) << '"';
    EXPECT_EQ(isSafeDisplayName(c.name.c_str(), 255), c.problem == OK) << '"' << spelt(c.name) << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    testing::Values(
        // Plain names, in any script.
        NameCase{"Ocean Waves", OK}, NameCase{"", OK}, NameCase{"v1.2 (final)", OK}, NameCase{".hidden", OK},
        NameCase{"a..b", OK},
        NameCase{"N\xC3\xA4"
                 "chtliche Str\xC3\xB6mung",
                 OK},
        NameCase{"\xD0\x9D\xD0\xBE\xD1\x87\xD0\xBD\xD0\xBE\xD0\xB5 \xD0\xBD\xD0\xB5\xD0\xB1\xD0\xBE",
                 OK},                                             // Ночное небо
        NameCase{"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", OK}, // Ωμέγα
        NameCase{"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88", OK},     // ソフト, whose Shift JIS holds a '\'
        NameCase{"\xE5\xA4\x9C\xE7\xA9\xBA", OK},                 // 夜空
        NameCase{"\xF0\x9F\x8C\x8A Waves", OK},                   // an emoji, four bytes
        NameCase{"\xC2\xA0", OK},                                 // U+00A0, the first after the C1 controls
        NameCase{"\xED\x9F\xBF\xEE\x80\x80", OK},                 // U+D7FF and U+E000, around the surrogates
        NameCase{"\xF4\x8F\xBF\xBF", OK},                         // U+10FFFF, the last code point
        NameCase{"\xEF\xBC\x9C\xEF\xBC\x9E", OK},                 // full-width < and >, other characters
        // Not UTF-8: overlong forms, surrogates, beyond U+10FFFF, sequences
        // cut short, bytes that begin nothing, and code page text.
        NameCase{"\xC0\xAF", NOT_UTF8, 0}, NameCase{"a\xC0\xAF", NOT_UTF8, 1}, NameCase{"\xC1\xBF", NOT_UTF8, 0},
        NameCase{"\xE0\x80\xAF", NOT_UTF8, 0}, NameCase{"\xE0\x9F\xBF", NOT_UTF8, 0},
        NameCase{"\xF0\x8F\xBF\xBF", NOT_UTF8, 0}, NameCase{"\xED\xA0\x80", NOT_UTF8, 0},
        NameCase{"x\xED\xBF\xBF", NOT_UTF8, 1}, NameCase{"\xF4\x90\x80\x80", NOT_UTF8, 0},
        NameCase{"\xF5\x80\x80\x80", NOT_UTF8, 0}, NameCase{"\xFF", NOT_UTF8, 0}, NameCase{"ab\x80", NOT_UTF8, 2},
        NameCase{"\xC3(", NOT_UTF8, 0}, NameCase{"abc\xE2\x82", NOT_UTF8, 3}, NameCase{"\xF0\x9F\x8C", NOT_UTF8, 0},
        NameCase{"Soft\xE3", NOT_UTF8, 4}, // a lead byte last, before the installer's ".scr"
        NameCase{"Nacht \xFC"
                 "ber K\xF6ln",
                 NOT_UTF8, 6},                                                   // code page 1252
        NameCase{"\x83\x5C\x83\x74\x83\x67", NOT_UTF8, 0},                       // ソフト in code page 932
        NameCase{"\xCE\xA9|\xFF", FORBIDDEN, 2}, NameCase{"\xFF|", NOT_UTF8, 0}, // the first fault counts
        // Control characters: C0, DEL and C1 (as UTF-8).
        NameCase{"tab\there", CONTROL, 3}, NameCase{"line\nfeed", CONTROL, 4}, NameCase{"\x01", CONTROL, 0},
        NameCase{"\x1F", CONTROL, 0}, NameCase{"\x7F", CONTROL, 0}, NameCase{"a\x7F", CONTROL, 1},
        NameCase{"\xC2\x85", CONTROL, 0}, NameCase{"x\xC2\x80", CONTROL, 1}, NameCase{"\xC2\x9F", CONTROL, 0},
        NameCase{"\xCE\xA9\x01", CONTROL, 2},
        // Bidirectional embeddings, overrides and isolates, which make a
        // name read otherwise than its characters run ("Waves\u202Eexe.rcs"
        // shows as "Wavesscr.exe").
        NameCase{"Waves\xE2\x80\xAE"
                 "exe.rcs",
                 INVISIBLE, 5},                                                                  // U+202E
        NameCase{"\xE2\x80\xAA", INVISIBLE, 0}, NameCase{"a\xE2\x80\xAC", INVISIBLE, 1},         // U+202A, U+202C
        NameCase{"\xE2\x81\xA6x", INVISIBLE, 0}, NameCase{"\xCE\xA9\xE2\x81\xA9", INVISIBLE, 2}, // U+2066, U+2069
        // The direction marks, and the characters that show nothing at all,
        // so that "Ocean\u200BWaves" looks like "OceanWaves".
        NameCase{"Waves\xE2\x80\x8E", INVISIBLE, 5}, NameCase{"\xE2\x80\x8Fx", INVISIBLE, 0},         // LRM, RLM
        NameCase{"\xD8\xA8\xD8\x9C", INVISIBLE, 2}, NameCase{"Ocean\xE2\x80\x8BWaves", INVISIBLE, 5}, // ALM, ZWSP
        NameCase{"a\xC2\xAD"
                 "b",
                 INVISIBLE, 1},
        NameCase{"\xE1\xA0\x8E", INVISIBLE, 0},                                              // U+00AD, U+180E
        NameCase{"\xE2\x81\xA0", INVISIBLE, 0}, NameCase{"x\xE2\x81\xA4", INVISIBLE, 1},     // U+2060, U+2064
        NameCase{"\xE2\x81\xA5", INVISIBLE, 0}, NameCase{"\xE2\x81\xAA", INVISIBLE, 0},      // U+2065, U+206A
        NameCase{"\xE2\x81\xAF", INVISIBLE, 0}, NameCase{"\xEF\xBB\xBFWaves", INVISIBLE, 0}, // U+206F, U+FEFF
        // Around them: visible characters and spaces, and the joiners,
        // which Persian words and emoji sequences need.
        NameCase{"\xE2\x80\xA9", OK}, NameCase{"\xE2\x80\xAF", OK},       // U+2029, U+202F
        NameCase{"\xE2\x80\x8A\xE2\x80\x90", OK},                         // U+200A, U+2010
        NameCase{"\xE2\x81\x9F\xE2\x81\xB0", OK},                         // U+205F, U+2070
        NameCase{"\xC2\xAC\xC2\xAE\xD8\x9B\xD8\x9D", OK},                 // U+00AC, U+00AE, U+061B, U+061D
        NameCase{"\xE1\xA0\x8D\xEF\xBB\xBE\xEF\xBC\x81\xEF\xB8\x8F", OK}, // U+180D, U+FEFE, U+FF01, U+FE0F
        // "I want" in Persian: mim, yeh, ZWNJ, khah, waw, alef, heh, mim.
        NameCase{"\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85", OK},
        // A family emoji: man, ZWJ, woman, ZWJ, girl.
        NameCase{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", OK},
        // The characters Windows refuses in a file name.
        NameCase{"a<b", FORBIDDEN, 1}, NameCase{"a>b", FORBIDDEN, 1}, NameCase{"a:b", FORBIDDEN, 1},
        NameCase{"a\"b", FORBIDDEN, 1}, NameCase{"a/b", FORBIDDEN, 1}, NameCase{"a\\b", FORBIDDEN, 1},
        NameCase{"a|b", FORBIDDEN, 1}, NameCase{"a?b", FORBIDDEN, 1}, NameCase{"a*b", FORBIDDEN, 1},
        NameCase{"..\\evil", FORBIDDEN, 2}, NameCase{"C:evil", FORBIDDEN, 1}, NameCase{"\xE5\xA4\x9C/x", FORBIDDEN, 3},
        // Only dots: the folder itself or its parent.
        NameCase{".", DOTS}, NameCase{"..", DOTS}, NameCase{"...", DOTS},
        // Device names, in any letter case, with or without an extension,
        // and with spaces before the extension.
        NameCase{"CON", DEVICE}, NameCase{"con", DEVICE}, NameCase{"Prn", DEVICE}, NameCase{"aUx", DEVICE},
        NameCase{"NUL", DEVICE}, NameCase{"con.txt", DEVICE}, NameCase{"AUX.txt", DEVICE},
        NameCase{"NUL.tar.gz", DEVICE}, NameCase{"nul ", DEVICE}, NameCase{"NUL .x", DEVICE}, NameCase{"CON.", DEVICE},
        NameCase{"COM0", DEVICE}, NameCase{"COM1", DEVICE}, NameCase{"com9", DEVICE}, NameCase{"LPT0", DEVICE},
        NameCase{"LPT1", DEVICE}, NameCase{"lpt9.scr", DEVICE}, NameCase{"COM\xC2\xB9", DEVICE},
        NameCase{"com\xC2\xB2", DEVICE}, NameCase{"COM\xC2\xB3", DEVICE}, NameCase{"LPT\xC2\xB9", DEVICE},
        NameCase{"Lpt\xC2\xB2", DEVICE}, NameCase{"LPT\xC2\xB3", DEVICE}, NameCase{"COM\xC2\xB9.foo", DEVICE},
        NameCase{"LPT\xC2\xB3 .txt", DEVICE},
        // Names that only begin like a device name, or are not quite one.
        NameCase{"CONSOLE", OK}, NameCase{"COM10", OK}, NameCase{"LPT", OK}, NameCase{"COM", OK},
        NameCase{"AUXILIARY.txt", OK}, NameCase{"NULL", OK}, NameCase{"COM1x", OK}, NameCase{"con-tent", OK},
        NameCase{" CON", OK}, NameCase{"COM\xC2\xB9\xC2\xB2", OK}, NameCase{"COM\xC2\xB0", OK},
        NameCase{"COM\xE2\x81\xB4", OK}, // superscript four: not reserved
        NameCase{"PRN1", OK}, NameCase{"C\xC3\x96N", OK}));

TEST(DisplayNameLimits, TextWithoutNulWithinLimitIsRefused) {
    const char name[4] = {'a', 'b', 'c', 'd'};
    size_t at = 99;
    EXPECT_EQ(findNameProblem(name, 4, &at), NameProblem::NoEnd);
    EXPECT_EQ(at, 0u);
    EXPECT_FALSE(isSafeDisplayName(name, 4));
    EXPECT_TRUE(isSafeDisplayName("abc", 4));
}

// A sequence cut short by the NUL at the very end of the buffer: the check
// stops there (AddressSanitizer sees a read past the heap block).
TEST(DisplayNameLimits, ASequenceCutShortAtTheBuffersEndIsReadNoFurther) {
    for (const std::string &name : {std::string("ab\xE3"), std::string("ab\xF0\x9F\x8C"), std::string("\xC3")}) {
        std::vector<char> exact(name.begin(), name.end());
        exact.push_back('\0');
        size_t at = 99;
        EXPECT_EQ(findNameProblem(exact.data(), exact.size(), &at), NameProblem::NotUtf8) << spelt(name);
        EXPECT_EQ(at, name[0] == '\xC3' ? 0u : 2u);
    }
}

} // namespace
