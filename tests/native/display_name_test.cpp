// Which display names can become a file name.
#include <gtest/gtest.h>

#include <string>

#include "core/display_name.h"

namespace {

struct NameCase {
    std::string name;
    bool safe;
};

class DisplayNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, IsJudgedAsAPlainFileName) {
    const NameCase &c = GetParam();
    EXPECT_EQ(isSafeDisplayName(c.name.c_str(), 255), c.safe) << '"' << c.name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    testing::Values(
        NameCase{"Ocean Waves", true}, NameCase{"", true}, NameCase{"Nacht \xFC" "ber K\xF6ln", true},
        NameCase{"v1.2 (final)", true}, NameCase{"CONSOLE", true}, NameCase{"COM0", true},
        NameCase{"COM10", true}, NameCase{"LPT", true}, NameCase{"AUXILIARY.txt", true},
        NameCase{".hidden", true}, NameCase{"a..b", true},
        NameCase{"..\\evil", false}, NameCase{"a/b", false}, NameCase{"C:evil", false},
        NameCase{"C:\\Windows\\x", false}, NameCase{"..", false}, NameCase{".", false},
        NameCase{"...", false}, NameCase{"a:b", false}, NameCase{"a<b", false},
        NameCase{"a>b", false}, NameCase{"a\"b", false}, NameCase{"a|b", false},
        NameCase{"a?b", false}, NameCase{"a*b", false}, NameCase{"tab\there", false},
        NameCase{"line\nfeed", false}, NameCase{"\x7f", false}, NameCase{"CON", false},
        NameCase{"con", false}, NameCase{"Prn", false}, NameCase{"AUX.txt", false},
        NameCase{"NUL.tar.gz", false}, NameCase{"nul ", false}, NameCase{"NUL .x", false},
        NameCase{"COM1", false}, NameCase{"com9", false}, NameCase{"LPT1", false},
        NameCase{"lpt9.scr", false}));

TEST(DisplayNameLimits, TextWithoutNulWithinLimitIsRefused) {
    const char name[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(isSafeDisplayName(name, 4));
    EXPECT_TRUE(isSafeDisplayName("abc", 4));
}

} // namespace
