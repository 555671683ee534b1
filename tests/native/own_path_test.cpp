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
    testing::Values(OwnPathCase{"QuotedWithSpacesAndOption", "\"C:\\Setups\\Demo Saver.exe\" /x",
                                "C:\\Setups\\Demo Saver.exe"},
                    OwnPathCase{"UnquotedWithOption", "C:\\SETUPS\\DEMO.EXE /x", "C:\\SETUPS\\DEMO.EXE"},
                    OwnPathCase{"QuoteNeverClosed", "\"C:\\Setups\\demo.exe", "C:\\Setups\\demo.exe"},
                    OwnPathCase{"TabDoesNotEndToken", "C:\\demo.exe\t/x y", "C:\\demo.exe\t/x"},
                    OwnPathCase{"LeadingSpaceGivesEmpty", " C:\\demo.exe", ""},
                    OwnPathCase{"LeadingTabIsKept", "\tC:\\demo.exe x", "\tC:\\demo.exe"},
                    OwnPathCase{"TextAfterClosingQuoteDropped", "\"C:\\a b.exe\"rest more", "C:\\a b.exe"},
                    OwnPathCase{"NoEscapesInsideQuotes", "\"C:\\dir\\\\\" x", "C:\\dir\\\\"},
                    OwnPathCase{"QuoteInsideUnquotedToken", "C:\\a\"b\".exe x", "C:\\a\"b\".exe"},
                    OwnPathCase{"EmptyQuotes", "\"\" C:\\demo.exe", ""}, OwnPathCase{"EmptyLine", "", ""},
                    OwnPathCase{"NoSpaceWholeLine", "C:\\demo.exe", "C:\\demo.exe"},
                    OwnPathCase{"TokenOf255Fits", longest + " x", longest},
                    OwnPathCase{"QuotedTokenOf255Fits", "\"" + longest + "\"", longest},
                    OwnPathCase{"LongLineShortToken", "\"C:\\demo.exe\" " + std::string(1000, 'a'), "C:\\demo.exe"},
                    OwnPathCase{"LongLineShortUnquotedToken", "C:\\demo.exe " + std::string(300, 'a'), "C:\\demo.exe"}),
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
    for (const std::string &line :
         {std::string(256, 'p'), "\"" + std::string(256, 'p') + "\" x", std::string(5000, 'q')}) {
        EXPECT_FALSE(parseOwnPath(line.c_str(), buffer.ownPath)) << line.size();
        EXPECT_EQ(buffer.ownPath[0], '\0');
        for (char c : buffer.guard)
            ASSERT_EQ(c, 'G');
    }
}

// What follows the own path: the write step's argument with the identity
// of the file to install, exactly in the form the user's run writes it, or
// something that starts like the argument and is refused (also the bare
// argument, as typed by hand), or anything else, ignored.
TEST(RunMode, OnlyTheArgumentWithAFileIdentityMakesTheWriteStep) {
    const std::string id = "0123ABCD-00000000DEADBEEF";
    struct Case {
        std::string commandLine;
        RunMode mode;
    } cases[] = {
        {"\"C:\\Downloads\\setup.exe\"", RunMode::Confirm},
        {"setup.exe", RunMode::Confirm},
        {"\"C:\\Downloads\\setup.exe\" /write-step " + id, RunMode::WriteStep},
        {"\"C:\\Downloads\\setup.exe\"/write-step " + id, RunMode::WriteStep}, // as the own path is cut
        {"setup.exe   /write-step " + id + "  ", RunMode::WriteStep},
        {"\"C:\\Down loads\\setup.exe\" /write-step " + id, RunMode::WriteStep},
        {"setup.exe /write-step", RunMode::Refused}, // typed by hand: no file named
        {"setup.exe /write-step  " + id, RunMode::Refused},
        {"setup.exe /write-step 0123abcd-00000000deadbeef", RunMode::Refused},
        {"setup.exe /write-step 0123ABCD-0000000DEADBEEF", RunMode::Refused},
        {"setup.exe /write-step 0123ABCD00000000DEADBEEF", RunMode::Refused},
        {"setup.exe /write-step " + id + "0", RunMode::Refused},
        {"setup.exe /write-step " + id + " C:\\Windows\\evil.scr", RunMode::Refused},
        {"setup.exe /write-step C:\\Windows\\evil.scr", RunMode::Refused},
        {"setup.exe /write-steps", RunMode::Refused},
        {"setup.exe /write-step\t" + id, RunMode::Refused},
        {"setup.exe /write-ste", RunMode::Confirm},
        {"setup.exe /WRITE-STEP " + id, RunMode::Confirm},
        {"setup.exe x /write-step " + id, RunMode::Confirm},
        {"\"setup.exe /write-step " + id + "\"", RunMode::Confirm}, // inside the own path's quotes
        {"setup.exe\t/write-step " + id, RunMode::Confirm},         // a tab is part of the unquoted token
        {"", RunMode::Confirm},
        {"\"C:\\no closing quote /write-step " + id, RunMode::Confirm},
    };
    for (const Case &c : cases) {
        FileIdentity shown = {0, 0};
        uint64_t handles[REMOVER_COPY_HANDLES];
        EXPECT_EQ(runModeOf(c.commandLine.c_str(), &shown, handles), c.mode) << c.commandLine;
        if (c.mode == RunMode::WriteStep) {
            EXPECT_EQ(shown.volumeSerial, 0x0123ABCDu) << c.commandLine;
            EXPECT_EQ(shown.fileIndex, 0xDEADBEEFu) << c.commandLine;
        }
    }
}

// What the user's run writes, the write step reads back, for identities
// with every digit in use.
TEST(RunMode, TheWrittenIdentityIsTheOneRead) {
    for (FileIdentity identity :
         {FileIdentity{0, 0}, FileIdentity{0xFFFFFFFF, ~0ull}, FileIdentity{0x89ABCDEF, 0x0123456789ABCDEFull}}) {
        char arguments[WRITE_STEP_ARGUMENTS_SIZE];
        formatWriteStepArguments(identity, arguments);
        std::string line = "\"C:\\Setup.exe\" " + std::string(arguments);
        FileIdentity read = {1, 1};
        uint64_t handles[REMOVER_COPY_HANDLES];
        ASSERT_EQ(runModeOf(line.c_str(), &read, handles), RunMode::WriteStep) << line;
        EXPECT_TRUE(read == identity) << line;
    }
}

// The copy that removes a remover takes exactly its argument and three
// handles; "/S" anywhere after the own path asks a remover for silence.
TEST(RunMode, TheRemoverCopysArgumentsAndSilence) {
    const uint64_t given[REMOVER_COPY_HANDLES] = {0x1A4, 0, 0x2C};
    char arguments[REMOVE_REMOVER_ARGUMENTS_SIZE];
    formatRemoveRemoverArguments(given, arguments);
    std::string line = "\"C:\\Temp\\ssr1.exe\" " + std::string(arguments);
    FileIdentity shown;
    uint64_t handles[REMOVER_COPY_HANDLES] = {9, 9, 9};
    ASSERT_EQ(runModeOf(line.c_str(), &shown, handles), RunMode::RemoveRemover) << line;
    EXPECT_EQ(handles[0], 0x1A4u);
    EXPECT_EQ(handles[1], 0u);
    EXPECT_EQ(handles[2], 0x2Cu);
    for (const std::string &refused :
         {line + "1", line + " x", std::string("a.exe /remove-remover 1A4"),
          std::string("a.exe /remove-remover 00000000000001A4 0000000000000000"), std::string("a.exe /remove-remover")})
        EXPECT_EQ(runModeOf(refused.c_str(), &shown, handles), RunMode::Refused) << refused;
}

// The switches, in any letter case, anywhere after the own path, and only
// as whole words; other words are ignored.
TEST(Switches, AreWholeWordsInAnyCaseAfterTheOwnPath) {
    struct Case {
        const char *commandLine;
        bool silent, progress, allUsers, currentUser, help;
    } cases[] = {
        {"\"C:\\Program Files\\x\\uninstall.exe\" /S", true, false, false, false, false},
        {"setup.exe /s", true, false, false, false, false},
        {"setup.exe /VerySilent", true, false, false, false, false},
        {"setup.exe /SILENT", false, true, false, false, false},
        {"setup.exe /S /CURRENTUSER", true, false, false, true, false},
        {"setup.exe old-shortcut-text /allusers more", false, false, true, false, false},
        {"setup.exe /?", false, false, false, false, true},
        {"setup.exe", false, false, false, false, false},
        {"setup.exe /Sx /SILENTLY /ALLUSER S", false, false, false, false, false},
        {"\"setup.exe /S\"", false, false, false, false, false}, // inside the own path's quotes
    };
    for (const Case &c : cases) {
        Switches s = readSwitches(c.commandLine);
        EXPECT_EQ(s.silent, c.silent) << c.commandLine;
        EXPECT_EQ(s.progress, c.progress) << c.commandLine;
        EXPECT_EQ(s.allUsers, c.allUsers) << c.commandLine;
        EXPECT_EQ(s.currentUser, c.currentUser) << c.commandLine;
        EXPECT_EQ(s.help, c.help) << c.commandLine;
    }
    // An unattended run's write step: its arguments and " /S", or " /SILENT"
    // where its progress may show; nothing else after them.
    FileIdentity shown;
    uint64_t handles[REMOVER_COPY_HANDLES];
    const struct {
        const char *commandLine;
        RunMode mode;
    } writeSteps[] = {
        {"a.exe /write-step 0123ABCD-00000000DEADBEEF /S", RunMode::WriteStep},
        {"a.exe /write-step 0123ABCD-00000000DEADBEEF /SILENT", RunMode::WriteStep},
        {"a.exe /write-step 0123ABCD-00000000DEADBEEF /X", RunMode::Refused},
        {"a.exe /write-step 0123ABCD-00000000DEADBEEF /SILENTLY", RunMode::Refused},
        {"a.exe /write-step 0123ABCD-00000000DEADBEEF /S /SILENT", RunMode::Refused},
    };
    for (const auto &c : writeSteps)
        EXPECT_EQ(runModeOf(c.commandLine, &shown, handles), c.mode) << c.commandLine;
    EXPECT_TRUE(readSwitches("a.exe /write-step 0123ABCD-00000000DEADBEEF /SILENT").progress);
}

} // namespace
