// Which mode Ocean Waves shows for each command line Windows (or the
// installer) may give it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "arguments.h"

namespace {

const char *modeName(SaverMode mode) {
    switch (mode) {
    case SaverMode::FullScreen:
        return "FullScreen";
    case SaverMode::Configure:
        return "Configure";
    case SaverMode::Preview:
        return "Preview";
    case SaverMode::Nothing:
        return "Nothing";
    }
    return "?";
}

struct Case {
    const char *arguments;
    SaverMode mode;
    std::uintptr_t window;
};

std::ostream &operator<<(std::ostream &out, const Case &c) {
    return out << '"' << (c.arguments ? c.arguments : "(null)") << "\" -> " << modeName(c.mode) << ' ' << c.window;
}

class SaverArgumentsTest : public testing::TestWithParam<Case> {};

TEST_P(SaverArgumentsTest, ChoosesTheModeWindowsAsksFor) {
    const Case &c = GetParam();
    const SaverArguments got = parseSaverArguments(c.arguments);
    EXPECT_STREQ(modeName(c.mode), modeName(got.mode));
    EXPECT_EQ(c.window, got.window);
}

const Case CASES[] = {
    // No arguments: the settings, as Explorer's "Configure" verb does.
    {nullptr, SaverMode::Configure, 0},
    {"", SaverMode::Configure, 0},
    {"   \t ", SaverMode::Configure, 0},
    // Full screen, in every spelling.
    {"/s", SaverMode::FullScreen, 0},
    {"/S", SaverMode::FullScreen, 0},
    {"-s", SaverMode::FullScreen, 0},
    {"-S", SaverMode::FullScreen, 0},
    {"  /s  ", SaverMode::FullScreen, 0},
    {"\"/s\"", SaverMode::FullScreen, 0},
    // Settings, with or without an owner window.
    {"/c", SaverMode::Configure, 0},
    {"/C", SaverMode::Configure, 0},
    {"-c", SaverMode::Configure, 0},
    {"/c:1234", SaverMode::Configure, 1234},
    {"/C:5678", SaverMode::Configure, 5678},
    {"/c 99", SaverMode::Configure, 99},
    {"/c:", SaverMode::Configure, 0},
    {"/c:junk", SaverMode::Configure, 0},
    // Preview, with the handle apart, after a colon, or right after the letter.
    {"/p 1234", SaverMode::Preview, 1234},
    {"/P 1234", SaverMode::Preview, 1234},
    {"-p 1234", SaverMode::Preview, 1234},
    {"/p:1234", SaverMode::Preview, 1234},
    {"/p1234", SaverMode::Preview, 1234},
    {"/p\t\t66", SaverMode::Preview, 66},
    {"/p 0x1A2b", SaverMode::Preview, 0x1A2B},
    {"/p 4294967295", SaverMode::Preview, 4294967295u},
    {"/p -2", SaverMode::Preview, static_cast<std::uintptr_t>(-2)},
    // A preview without a usable window shows nothing.
    {"/p", SaverMode::Nothing, 0},
    {"/p:", SaverMode::Nothing, 0},
    {"/p 0", SaverMode::Nothing, 0},
    {"/p xyz", SaverMode::Nothing, 0},
    {"/p 12ab", SaverMode::Nothing, 0},
    {"/p 0x", SaverMode::Nothing, 0},
    {"/p -", SaverMode::Nothing, 0},
    {"/p -2147483649", SaverMode::Nothing, 0},
    {"/p 99999999999999999999999", SaverMode::Nothing, 0},
    // Change password (Windows 9x): this saver has none.
    {"/a", SaverMode::Nothing, 0},
    {"/a 1234", SaverMode::Nothing, 0},
    // The installer starts a new saver as "<path> xxx xxx", unquoted.
    {"xxx xxx", SaverMode::FullScreen, 0},
    {"xxx", SaverMode::FullScreen, 0},
    {"/scr", SaverMode::FullScreen, 0},
    {"/x", SaverMode::FullScreen, 0},
    {"-", SaverMode::FullScreen, 0},
    {"/", SaverMode::FullScreen, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, SaverArgumentsTest, testing::ValuesIn(CASES));

// An unquoted own path with spaces leaves its tail in front of the arguments:
// "C:\My Savers\Ocean Waves.scr /p 1234" reaches WinMain as below.
TEST(SaverArguments, SkipsTheTailOfAnUnquotedPathWithSpaces) {
    const SaverArguments preview = parseSaverArguments("Savers\\Ocean Waves.scr /p 1234");
    EXPECT_EQ(SaverMode::Preview, preview.mode);
    EXPECT_EQ(1234u, preview.window);
    EXPECT_EQ(SaverMode::Configure, parseSaverArguments("Savers\\Ocean Waves.scr /c:77").mode);
    EXPECT_EQ(SaverMode::FullScreen, parseSaverArguments("Savers\\Ocean Waves.scr xxx xxx").mode);
    EXPECT_EQ(SaverMode::FullScreen, parseSaverArguments("Savers\\Ocean Waves.scr").mode);
}

TEST(SaverArguments, TheFirstSwitchDecides) {
    EXPECT_EQ(SaverMode::FullScreen, parseSaverArguments("/s /c").mode);
    EXPECT_EQ(SaverMode::Configure, parseSaverArguments("xxx /c /s").mode);
    EXPECT_EQ(SaverMode::Preview, parseSaverArguments("junk /p 5 /s").mode);
}

TEST(SaverArguments, AHandleAfterTheColonWinsOverTheNextToken) {
    const SaverArguments preview = parseSaverArguments("/p:12 34");
    EXPECT_EQ(SaverMode::Preview, preview.mode);
    EXPECT_EQ(12u, preview.window);
}

} // namespace
