// One run at a time for each installed file, and the progress window's
// Cancel, on the fake system: which runs claim which file, what a run does
// when another holds it, and how a stopped copy ends.
#include <algorithm>

#include "core/exit_codes.h"
#include "core/uninstall_entry.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char SAVER[] = "C:\\WINDOWS\\Ocean Waves.scr";
const char RECORD[] = "C:\\WINDOWS\\KORVEL.ini";

class OneRun : public RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        sys().files[RECORD] = playerRecordWith("C:\\Player\\");
        sys().files["C:\\Player\\y7 screen savers.scr"] = payloadOf("the host");
    }
    int runPackage(const char *tag, const char *name, bool unattended) {
        makePackage(tag, name, payloadOf("the new bytes"));
        run.route.switches.silent = unattended;
        return fake::runInstallerIn(RunMode::Confirm);
    }
    bool anythingStarted() {
        return std::any_of(sys().journal.begin(), sys().journal.end(),
                           [](const std::string &step) { return step.rfind("start", 0) == 0; });
    }
};

// A run claims its installed file before it asks anything, and its write
// step names itself as the same run's; a screen saver, a module and a
// remover alike.
TEST_F(OneRun, EachRunClaimsItsInstalledFileAndItsWriteStepJoinsTheClaim) {
    const struct {
        const char *tag;
        const char *name;
        const char *file;
    } cases[] = {
        {"SCR", "Ocean Waves", "Ocean Waves.scr"},
        {"MOD", "Night Sky", "Night Sky.ss"},
        {"RMS", "Ocean Waves", "Ocean Waves.scr"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        SetUp();
        sys().dialogAnswers = {true};
        sys().removeAnswers = {true};
        runPackage(c.tag, c.name, false);
        EXPECT_EQ(sys().claims, (Journal{c.file, std::string("write step: ") + c.file}));
    }
}

// Another run holds the file: nothing is asked, read beyond the name, written
// or started; that run is brought to the front (not by an unattended run,
// which changes nothing on the screen), and the run ends with 1, or 1618
// unattended. A run for another file is not held up.
TEST_F(OneRun, ARunForAFileThatAnotherRunHoldsEndsAtOnce) {
    const struct {
        const char *tag;
        const char *name;
        const char *file;
        bool unattended;
        int status;
    } cases[] = {
        {"SCR", "Ocean Waves", "Ocean Waves.scr", false, EXIT_NOT_STARTED},
        {"SCR", "Ocean Waves", "Ocean Waves.scr", true, EXIT_ANOTHER_RUN},
        {"MOD", "Night Sky", "Night Sky.ss", false, EXIT_NOT_STARTED},
        {"MOD", "Night Sky", "Night Sky.ss", true, EXIT_ANOTHER_RUN},
        {"RMS", "Ocean Waves", "Ocean Waves.scr", false, EXIT_NOT_STARTED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.unattended ? ", unattended" : ""));
        SetUp();
        sys().files[SAVER] = payloadOf("the old saver");
        sys().heldByOtherRuns = {c.file};
        makePackage(c.tag, c.name, payloadOf("the new bytes"));
        auto filesBefore = sys().files;
        run.route.switches.silent = c.unattended;
        EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), c.status);
        std::string expected = std::string("another run for ") + c.file;
        EXPECT_EQ(sys().journal, (Journal{c.unattended ? expected : expected + ", brought to the front"}));
        EXPECT_EQ(sys().files, filesBefore) << "nothing written";
        EXPECT_TRUE(sys().removalJournal.empty());
    }
    SetUp();
    sys().heldByOtherRuns = {"Night Sky.ss"};
    EXPECT_EQ(runPackage("SCR", "Ocean Waves", true), EXIT_INSTALLED);
    EXPECT_EQ(sys().files[SAVER], payloadOf("the new bytes"));
}

// Cancel in the progress window stops the copy, in the write step or in the
// run's own write (for the current user): the old file stays, nothing is
// started and no box follows; the run ends with 1, or 1602 unattended ("the
// user cancelled"), not as a failed write.
TEST_F(OneRun, TheProgressWindowsCancelEndsTheRunAsTheUsersChoice) {
    const struct {
        const char *what;
        bool currentUser;
        bool unattended;
        int status;
    } cases[] = {
        {"the write step", false, false, EXIT_NOT_STARTED},
        {"the write step, /SILENT", false, true, EXIT_DECLINED},
        {"the current user's own write", true, false, EXIT_NOT_STARTED},
        {"the current user's own write, /SILENT", true, true, EXIT_DECLINED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        char folder[9];
        removerFolderName("Ocean Waves.scr", folder);
        std::string target = c.currentUser ? sys().userPrograms + "\\Screen Savers\\" + folder + "\\Ocean Waves.scr"
                                           : std::string(SAVER);
        sys().files[target] = payloadOf("the old saver");
        sys().copiesStopped = {target};
        sys().dialogAnswers = {true};
        makePackage("SCR", "Ocean Waves", payloadOf("the new bytes"));
        run.route.switches.currentUser = c.currentUser;
        run.route.switches.progress = c.unattended;
        EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), c.status);
        EXPECT_EQ(sys().files[target], payloadOf("the old saver"));
        EXPECT_FALSE(anythingStarted());
        EXPECT_TRUE(sys().removalJournal.empty()) << "no remover, no entry";
        EXPECT_EQ(std::count(sys().journal.begin(), sys().journal.end(), "copy stopped " + target), 1);
        for (const std::string &step : sys().journal)
            EXPECT_EQ(step.find("ask"), std::string::npos) << step;
        if (!c.currentUser)
            EXPECT_NE(std::find(sys().journal.begin(), sys().journal.end(), writeStepStatus(WRITE_STEP_STOPPED)),
                      sys().journal.end());
    }
}

} // namespace
