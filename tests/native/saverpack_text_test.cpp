// How saverpack shows a user's text on one line: well-formed UTF-8 as it
// is, every other byte and every control character spelt out, so that an
// older package's code page name shows readable escapes.
#include <gtest/gtest.h>

#include <string>

#include "packager/quoted.h"

namespace {

TEST(ShownText, KeepsCharactersAndSpellsOutEverythingElse) {
    const struct {
        const char *what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"ASCII", "Ocean Waves", "Ocean Waves"},
        {"two, three and four bytes", "\xD0\x9D\xCE\xA9\xE3\x82\xBD\xF0\x9F\x8C\x8A",
         "\xD0\x9D\xCE\xA9\xE3\x82\xBD\xF0\x9F\x8C\x8A"},
        {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"code page 1252", "Caf\xE9 cr\xE8me", "Caf\\xE9 cr\\xE8me"},
        {"a lead byte without its continuation", "\xC3(", "\\xC3("},
        {"cut short at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
        {"overlong", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"C0 controls and DEL", "a\tb\nc\x7F", "a\\x09b\\x0Ac\\x7F"},
        {"a C1 control, whole", "x\xC2\x85y", "x\\xC2\\x85y"},
        {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
        {"the first character after the C1 controls", "\xC2\xA0", "\xC2\xA0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(packager::shownText(c.text), c.shown) << c.what;
        EXPECT_EQ(packager::inQuotes(c.text), "'" + c.shown + "'") << c.what;
    }
}

} // namespace
