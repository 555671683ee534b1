// The screen saver route on the fake system: the order of its steps, the
// Retry/Cancel box after a failed write, and names that stop it before the
// dialog.
#include <algorithm>

#include "screensaver/install_screen_saver.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char TARGET[] = "C:\\WINDOWS\\Ocean Waves.scr";
// As on Windows 10 and 11: rundll32.exe only in the system folder.
const char LAUNCHER[] = "C:\\WINDOWS\\system32\\rundll32.exe";
const std::string INSTALL_DIALOG = "dialog INSTALL: Ocean Waves";
const std::string CONTROL_PANEL = std::string("open ") + LAUNCHER + " | desk.cpl,InstallScreenSaver " + TARGET;
const std::string START = std::string("start ") + TARGET + " | " + TARGET + " xxx xxx";
// The write step's own steps come between these two.
const std::string WRITE_STEP = "write step";
const std::string WRITTEN = STEP_WRITTEN;
const std::string CANCELLED = STEP_CANCELLED;

class ScreenSaverRoute : public RouteTest {};

TEST_F(ScreenSaverRoute, ConfirmedWritesThenAsksTheControlPanelThenStarts) {
    Package package = makePackage("SCR", "Ocean Waves", payloadOf("the saver"));
    sys().files[TARGET] = payloadOf("an older saver, longer than the new one");
    sys().dialogAnswers = {true};
    EXPECT_EQ(installScreenSaver(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
    EXPECT_EQ(sys().journal,
              (Journal{INSTALL_DIALOG, WRITE_STEP, std::string("write ") + TARGET, WRITTEN, CONTROL_PANEL, START}));
    EXPECT_EQ(sys().files[TARGET], payloadOf("the saver"));
}

TEST_F(ScreenSaverRoute, EndsOfTheRoute) {
    struct Case {
        const char *what;
        std::deque<bool> dialog;
        std::deque<std::uint32_t> writeFailures;
        std::deque<bool> retry;
        bool startFails;
        RouteOutcome outcome;
        Journal journal;
    };
    const std::string write = std::string("write ") + TARGET;
    const std::string failed5 = std::string("write failed ") + TARGET + ": 5";
    const std::string failed32 = std::string("write failed ") + TARGET + ": 32";
    const std::string ask5 = std::string("ask retry ") + TARGET + ": 5";
    const std::string ask32 = std::string("ask retry ") + TARGET + ": 32";
    const Case cases[] = {
        {"declined: nothing written or started", {false}, {}, {}, false, RouteOutcome::Declined, {INSTALL_DIALOG}},
        {"failed write, Cancel in the write step: no control panel request, no start",
         {true},
         {5},
         {false},
         false,
         RouteOutcome::WriteCancelled,
         {INSTALL_DIALOG, WRITE_STEP, failed5, ask5, CANCELLED}},
        {"failed write, Retry, written: the route goes on",
         {true},
         {5},
         {true},
         false,
         RouteOutcome::Started,
         {INSTALL_DIALOG, WRITE_STEP, failed5, ask5, write, WRITTEN, CONTROL_PANEL, START}},
        {"each box names the code of its own failing call",
         {true},
         {5, 32},
         {true, false},
         false,
         RouteOutcome::WriteCancelled,
         {INSTALL_DIALOG, WRITE_STEP, failed5, ask5, failed32, ask32, CANCELLED}},
        {"installed, but the saver does not start",
         {true},
         {},
         {},
         true,
         RouteOutcome::StartFailed,
         {INSTALL_DIALOG, WRITE_STEP, write, WRITTEN, CONTROL_PANEL, std::string("start failed ") + TARGET}},
    };
    for (const Case &c : cases) {
        fake::reset();
        Package package = makePackage("SCR", "Ocean Waves", payloadOf("the saver"));
        sys().dialogAnswers = c.dialog;
        sys().writeFailures[TARGET] = c.writeFailures;
        sys().retryAnswers = c.retry;
        if (c.startFails)
            sys().unstartable.insert(TARGET);
        EXPECT_EQ(installScreenSaver(package.header, fake::route(RunMode::Confirm)), c.outcome) << c.what;
        EXPECT_EQ(sys().journal, c.journal) << c.what;
        bool written = c.outcome == RouteOutcome::Started || c.outcome == RouteOutcome::StartFailed;
        EXPECT_EQ(sys().files.count(TARGET), written ? 1u : 0u) << c.what;
    }
}

TEST_F(ScreenSaverRoute, APackageCutShortAfterItWasReadIsAFailedWriteNeverAShortFile) {
    Package package = makePackage("SCR", "Ocean Waves", Bytes(100000, 'p'));
    sys().files[TARGET] = payloadOf("the old saver");
    // Cut once the write step has checked it, by a program that ignores
    // sharing (or a share that goes away).
    sys().packageLosesBeforeCopy = 1;
    sys().dialogAnswers = {true};
    sys().retryAnswers = {true, false};
    const std::string failed = std::string("write failed ") + TARGET + ": 38";
    const std::string ask = std::string("ask retry ") + TARGET + ": 38";
    EXPECT_EQ(installScreenSaver(package.header, fake::route(RunMode::Confirm)), RouteOutcome::WriteCancelled);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, failed, ask, failed, ask, CANCELLED}));
    EXPECT_EQ(sys().files[TARGET], payloadOf("the old saver"));
}

TEST_F(ScreenSaverRoute, NamesThatCannotBecomeAFileStopItBeforeTheDialog) {
    // "C:\WINDOWS\" and ".scr" leave 240 characters of the 255 for the name;
    // the control panel request, with its 28-character prefix, leaves 212.
    for (const std::string &name :
         {std::string("CON"), std::string("a\\b"), std::string(".."), std::string("lpt1.txt"), std::string(213, 'n')}) {
        fake::reset();
        Package package = makePackage("SCR", name, payloadOf("x"));
        EXPECT_EQ(installScreenSaver(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Damaged) << name;
        EXPECT_TRUE(sys().journal.empty()) << name << ": no dialog, no write, no box of the route's own";
    }
    fake::reset();
    Package longest = makePackage("SCR", std::string(212, 'n'), payloadOf("x"));
    sys().dialogAnswers = {false};
    EXPECT_EQ(installScreenSaver(longest.header, fake::route(RunMode::Confirm)), RouteOutcome::Declined)
        << "212 characters fit";
}

// The control panel request takes rundll32.exe from the Windows folder
// where one is there, and from the system folder otherwise; its text is the
// same either way.
TEST_F(ScreenSaverRoute, TheControlPanelRequestFindsRundll32WhereTheSystemKeepsIt) {
    const std::string inWindows = "C:\\WINDOWS\\rundll32.exe";
    for (bool inWindowsFolder : {true, false}) {
        fake::reset();
        Package package = makePackage("SCR", "Ocean Waves", payloadOf("the saver"));
        if (inWindowsFolder)
            sys().files[inWindows] = payloadOf("rundll32");
        sys().dialogAnswers = {true};
        EXPECT_EQ(installScreenSaver(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
        std::string launcher = inWindowsFolder ? inWindows : LAUNCHER;
        EXPECT_EQ(sys().journal.at(4), "open " + launcher + " | desk.cpl,InstallScreenSaver " + TARGET);
    }
}

// Only the write step's own "written" counts as written, and only with the
// saver in place at its full length: a write step that was killed or
// crashed, or could not read its own file, is a failure the user is told
// of, with Retry; nothing is started on it.
TEST_F(ScreenSaverRoute, TheUsersRunStartsNothingUnlessTheWriteStepWroteTheSaver) {
    const std::string ownFile = PACKAGE_PATH;
    struct Case {
        const char *what;
        std::uint32_t status; // the write step's status as the user's run sees it
        std::uint32_t ownImageFailure;
        bool oldSaver; // an old saver (of another length) stays in place
        std::string ask;
    } cases[] = {
        {"killed under Wine: status 0", 0, 0, true, std::string("ask retry ") + TARGET + ": 1067"},
        {"ended by TerminateProcess", 9, 0, true, std::string("ask retry ") + TARGET + ": 1067"},
        {"crashed", 0xC0000005, 0, true, std::string("ask retry ") + TARGET + ": 1067"},
        {"its own file unreadable", 0, 5, true, "ask retry read " + ownFile + ": 5"},
        {"written, it says, but the old saver is there", WRITE_STEP_WRITTEN, 0, true,
         std::string("ask retry ") + TARGET + ": 1006"},
        {"written, it says, but there is no saver", WRITE_STEP_WRITTEN, 0, false,
         std::string("ask retry ") + TARGET + ": 2"},
    };
    for (const Case &c : cases) {
        for (bool retry : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (retry ? ", Retry" : ", Cancel"));
            fake::reset();
            Package package = makePackage("SCR", "Ocean Waves", payloadOf("the saver"));
            if (c.oldSaver)
                sys().files[TARGET] = payloadOf("the old saver");
            sys().dialogAnswers = {true};
            sys().ownImageFailure = c.ownImageFailure;
            // The write step writes nothing the first time (it was stopped, or
            // the user pressed Cancel there); its status is what the case says.
            if (c.ownImageFailure == 0) {
                sys().writeFailures[TARGET] = {5};
                sys().retryAnswers = {false};
                sys().writeStepStatusOverrides = {c.status};
            }
            sys().retryAnswers.push_back(retry);
            sys().whileRetryOpen = [&] { sys().ownImageFailure = 0; };
            RouteOutcome outcome = installScreenSaver(package.header, fake::route(RunMode::Confirm));
            EXPECT_EQ(outcome, retry ? RouteOutcome::Started : RouteOutcome::WriteCancelled);
            auto asked = std::find(sys().journal.begin(), sys().journal.end(), c.ask);
            EXPECT_NE(asked, sys().journal.end()) << "the user is told";
            EXPECT_EQ(std::count(asked, sys().journal.end(), CONTROL_PANEL), retry ? 1 : 0);
            EXPECT_EQ(sys().journal.back(), retry ? START : c.ask) << "nothing started on it";
            if (retry)
                EXPECT_EQ(sys().files[TARGET], payloadOf("the saver"));
        }
    }
}

// A valid package renamed over the open one while "INSTALL" is open (by a
// program that ignores sharing) is not the file the user confirmed: the
// write step that starts from it refuses it as damaged, and writes nothing.
TEST_F(ScreenSaverRoute, APackageRenamedOverTheShownOneIsRefused) {
    Package package = makePackage("SCR", "Ocean Waves", payloadOf("the saver"));
    const std::string planted = "C:\\Downloads\\planted.exe";
    sys().files[planted] = buildTestPackage("SCR", "Ocean Waves", payloadOf("the planted saver"));
    sys().whileDialogOpen = [&] { fake::renameOver(planted, PACKAGE_PATH); };
    sys().dialogAnswers = {true};
    EXPECT_EQ(installScreenSaver(package.header, fake::route(RunMode::Confirm)), RouteOutcome::DamagedToldThere);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, "damaged box", STEP_DAMAGED}));
    EXPECT_EQ(sys().files.count(TARGET), 0u);
}

} // namespace
