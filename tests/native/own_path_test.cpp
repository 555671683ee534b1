// How the installer's own path is cut out of its command line.
#include <gtest/gtest.h>

#include <string>

#include "core/own_path.h"

namespace {

struct OwnPathCase {
    const char *name;
    std::string commandLine;
    std::string ownPath;
};

class OwnPathTest : public testing::TestWithParam<OwnPathCase> {};

TEST_P(OwnPathTest, TakesTheFirstToken) {
    char ownPath[OWN_PATH_SIZE];
    ASSERT_TRUE(parseOwnPath(GetParam().commandLine.c_str(), ownPath));
    EXPECT_EQ(std::string(ownPath), GetParam().ownPath);
}

const std::string longest(255, 'p');

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OwnPathTest,
    testing::Values(
        OwnPathCase{"QuotedWithSpacesAndOption", "\"C:\\Setups\\Demo Saver.exe\" /x",
                    "C:\\Setups\\Demo Saver.exe"},
        OwnPathCase{"UnquotedWithOption", "C:\\SETUPS\\DEMO.EXE /x", "C:\\SETUPS\\DEMO.EXE"},
        OwnPathCase{"QuoteNeverClosed", "\"C:\\Setups\\demo.exe", "C:\\Setups\\demo.exe"},
        OwnPathCase{"TabDoesNotEndToken", "C:\\demo.exe\t/x y", "C:\\demo.exe\t/x"},
        OwnPathCase{"LeadingSpaceGivesEmpty", " C:\\demo.exe", ""},
        OwnPathCase{"LeadingTabIsKept", "\tC:\\demo.exe x", "\tC:\\demo.exe"},
        OwnPathCase{"TextAfterClosingQuoteDropped", "\"C:\\a b.exe\"rest more", "C:\\a b.exe"},
        OwnPathCase{"NoEscapesInsideQuotes", "\"C:\\dir\\\\\" x", "C:\\dir\\\\"},
        OwnPathCase{"QuoteInsideUnquotedToken", "C:\\a\"b\".exe x", "C:\\a\"b\".exe"},
        OwnPathCase{"EmptyQuotes", "\"\" C:\\demo.exe", ""},
        OwnPathCase{"EmptyLine", "", ""},
        OwnPathCase{"NoSpaceWholeLine", "C:\\demo.exe", "C:\\demo.exe"},
        OwnPathCase{"TokenOf255Fits", longest + " x", longest},
        OwnPathCase{"QuotedTokenOf255Fits", "\"" + longest + "\"", longest},
        OwnPathCase{"LongLineShortToken", "\"C:\\demo.exe\" " + std::string(1000, 'a'),
                    "C:\\demo.exe"},
        OwnPathCase{"LongLineShortUnquotedToken", "C:\\demo.exe " + std::string(300, 'a'),
                    "C:\\demo.exe"}),
    [](const testing::TestParamInfo<OwnPathCase> &info) { return std::string(info.param.name); });

// A token that does not fit is refused rather than cut: a cut path could
// name some other file. Nothing is written past the buffer (the sanitizers
// watch the guard bytes' neighbourhood; the guard itself is checked here).
TEST(OwnPathLimits, TooLongTokenIsRefusedAndNotOverrun) {
    struct Guarded {
        char ownPath[OWN_PATH_SIZE];
        char guard[16];
    } buffer;
    for (char &c : buffer.guard)
        c = 'G';
    for (const std::string &line : {std::string(256, 'p'), "\"" + std::string(256, 'p') + "\" x",
                                    std::string(5000, 'q')}) {
        EXPECT_FALSE(parseOwnPath(line.c_str(), buffer.ownPath)) << line.size();
        EXPECT_EQ(buffer.ownPath[0], '\0');
        for (char c : buffer.guard)
            ASSERT_EQ(c, 'G');
    }
}

// What follows the own path: the write step's one argument exactly, or
// something that starts like it and is refused, or anything else, ignored.
TEST(RunMode, OnlyTheExactArgumentMakesTheWriteStep) {
    struct Case {
        const char *commandLine;
        RunMode mode;
    } cases[] = {
        {"\"C:\\Downloads\\setup.exe\"", RunMode::Confirm},
        {"setup.exe", RunMode::Confirm},
        {"\"C:\\Downloads\\setup.exe\" /write-step", RunMode::WriteStep},
        {"\"C:\\Downloads\\setup.exe\"/write-step", RunMode::WriteStep}, // as the own path is cut
        {"setup.exe /write-step", RunMode::WriteStep},
        {"setup.exe   /write-step  ", RunMode::WriteStep},
        {"\"C:\\Down loads\\setup.exe\" /write-step", RunMode::WriteStep},
        {"setup.exe /write-step C:\\Windows\\evil.scr", RunMode::Refused},
        {"setup.exe /write-steps", RunMode::Refused},
        {"setup.exe /write-step\t", RunMode::Refused},
        {"setup.exe /write-ste", RunMode::Confirm},
        {"setup.exe /WRITE-STEP", RunMode::Confirm},
        {"setup.exe x /write-step", RunMode::Confirm},
        {"\"setup.exe /write-step\"", RunMode::Confirm}, // inside the own path's quotes
        {"setup.exe\t/write-step", RunMode::Confirm},      // a tab is part of the unquoted token
        {"", RunMode::Confirm},
        {"\"C:\\no closing quote /write-step", RunMode::Confirm},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runModeOf(c.commandLine), c.mode) << c.commandLine;
}

} // namespace
