// The module route on the fake system: the player looked for first, the
// order of module, record and host, and what a failed or cancelled write
// leaves of the record.
#include <cstring>

#include "core/player_record_fields.h"
#include "module/install_module.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char RECORD[] = "C:\\WINDOWS\\KORVEL.ini";
const char MODULE[] = "C:\\Player\\Night Sky.ss";
const char HOST[] = "C:\\Player\\y7 screen savers.scr";
const std::string INSTALL_DIALOG = "dialog INSTALL: Night Sky";
const std::string WRITE_MODULE = std::string("write ") + MODULE;
const std::string WRITE_RECORD = std::string("write ") + RECORD;
const std::string START_HOST = std::string("start ") + HOST + " | ";
// The write step's own steps come between these two.
const std::string WRITE_STEP = "write step";
const std::string WRITTEN = STEP_WRITTEN;
const std::string CANCELLED = STEP_CANCELLED;

// The record as the route must leave it: the module path and its NUL from
// offset 510 on, every other byte as loaded.
Bytes withModulePath(Bytes record, const std::string &path) {
    std::memcpy(&record[MODULE_PATH_OFFSET], path.c_str(), path.size() + 1);
    return record;
}

class ModuleRoute : public RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        installPlayer();
    }
    void installPlayer() {
        record = playerRecordWith("C:\\Player\\");
        sys().files[RECORD] = record;
        sys().files[HOST] = payloadOf("the host");
    }
    Bytes record;
};

TEST_F(ModuleRoute, ConfirmedWritesTheModuleThenTheRecordThenStartsTheHost) {
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    sys().files[MODULE] = payloadOf("an older module, longer than the new one");
    sys().dialogAnswers = {true};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, WRITE_MODULE, WRITE_RECORD, WRITTEN, START_HOST}))
        << "the host gets an empty command line";
    EXPECT_EQ(sys().files[MODULE], payloadOf("the module"));
    EXPECT_EQ(sys().files[RECORD], withModulePath(record, MODULE));
}

// The write step alone: the same checks, the module and the record, and
// nothing else: no dialog, no start.
TEST_F(ModuleRoute, TheWriteStepOnlyWrites) {
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::WriteStep)), RouteOutcome::Written);
    EXPECT_EQ(sys().journal, (Journal{WRITE_MODULE, WRITE_RECORD}));
    EXPECT_EQ(sys().files[RECORD], withModulePath(record, MODULE));
}

// The record is read again by the write step: what the player wrote into it
// while "INSTALL" was open stays, and a record gone by then means no player.
TEST_F(ModuleRoute, TheWriteStepPatchesTheRecordAsItIsThen) {
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    Bytes changed = record;
    changed[3] ^= 0xFF;
    sys().whileDialogOpen = [&] { sys().files[RECORD] = changed; };
    sys().dialogAnswers = {true};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
    EXPECT_EQ(sys().files[RECORD], withModulePath(changed, MODULE)) << "the player's change is kept";

    fake::reset();
    installPlayer();
    package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    sys().whileDialogOpen = [&] {
        sys().files.erase(RECORD);
        sys().whileDialogOpen = nullptr;
    };
    sys().dialogAnswers = {true, false};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::PlayerMissing);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, STEP_NO_PLAYER, "dialog ERR"}));
    EXPECT_EQ(sys().files.count(MODULE), 0u);
    EXPECT_EQ(sys().files.count(RECORD), 0u);
}

// The player moved its folder while "INSTALL" was open: the write step
// writes the module where the record says then, and the user's run looks
// for it there, starts the host from there, and reports success; nothing
// names the old folder.
TEST_F(ModuleRoute, AFolderMovedWhileInstallIsOpenIsWhereTheModuleIsWrittenAndFound) {
    const char MOVED_MODULE[] = "C:\\Player 2\\Night Sky.ss";
    const char MOVED_HOST[] = "C:\\Player 2\\y7 screen savers.scr";
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    Bytes moved = playerRecordWith("C:\\Player 2\\");
    sys().whileDialogOpen = [&] {
        sys().files[RECORD] = moved;
        sys().files[MOVED_HOST] = payloadOf("the host");
    };
    sys().dialogAnswers = {true};
    sys().retryAnswers = {false};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, std::string("write ") + MOVED_MODULE, WRITE_RECORD,
                                      WRITTEN, std::string("start ") + MOVED_HOST + " | "}));
    EXPECT_EQ(sys().files[MOVED_MODULE], payloadOf("the module"));
    EXPECT_EQ(sys().files.count(MODULE), 0u);
    EXPECT_EQ(sys().files[RECORD], withModulePath(moved, MOVED_MODULE));
}

// A record that is there but held by another program is no missing player:
// the user's run (before the dialog) and the write step (before it writes)
// ask with Retry/Cancel, naming it. Cancel ends the run with nothing written
// or started and no "ERR"; Retry reads it again.
TEST_F(ModuleRoute, ABusyRecordAsksRetryAndIsNeverNoPlayer) {
    const std::string askRecord = std::string("ask retry read ") + RECORD + ": 32";
    struct Case {
        const char *what;
        std::deque<std::uint32_t> userRunFailures, writeStepFailures;
        std::deque<bool> retry;
        RouteOutcome outcome;
        Journal journal;
    } cases[] = {
        {"held at the user's run, Cancel", {32}, {}, {false}, RouteOutcome::WriteCancelled, {askRecord}},
        {"held at the user's run, Retry",
         {32},
         {},
         {true},
         RouteOutcome::Started,
         {askRecord, INSTALL_DIALOG, WRITE_STEP, WRITE_MODULE, WRITE_RECORD, WRITTEN, START_HOST}},
        {"held at the write step, Cancel",
         {},
         {32},
         {false},
         RouteOutcome::WriteCancelled,
         {INSTALL_DIALOG, WRITE_STEP, askRecord, CANCELLED}},
        {"held at the write step, Retry",
         {},
         {32},
         {true},
         RouteOutcome::Started,
         {INSTALL_DIALOG, WRITE_STEP, askRecord, WRITE_MODULE, WRITE_RECORD, WRITTEN, START_HOST}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        installPlayer();
        Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
        sys().readFailures[RECORD] = c.userRunFailures;
        sys().dialogAnswers = {true};
        sys().retryAnswers = c.retry;
        sys().asWriteStepStarts = [&] { sys().readFailures[RECORD] = c.writeStepFailures; };
        EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), c.outcome);
        EXPECT_EQ(sys().journal, c.journal);
        bool written = c.outcome == RouteOutcome::Started;
        EXPECT_EQ(sys().files.count(MODULE), written ? 1u : 0u);
        EXPECT_EQ(sys().files[RECORD], written ? withModulePath(record, MODULE) : record);
    }
}

// The record is read and patched again just before each attempt to save
// it: what the player wrote while a Retry box was open stays.
TEST_F(ModuleRoute, EachSaveAttemptPatchesTheRecordAsItIsThen) {
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    Bytes changed = record;
    changed[7] ^= 0xFF;
    sys().writeFailures[RECORD] = {32};
    sys().retryAnswers = {true};
    sys().whileRetryOpen = [&] { sys().files[RECORD] = changed; };
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::WriteStep)), RouteOutcome::Written);
    EXPECT_EQ(sys().files[RECORD], withModulePath(changed, MODULE)) << "the player's change is kept";
}

// The elevation prompt declined: nothing written, nothing started. A write
// step that cannot be started at all is a failed write: Retry or Cancel.
TEST_F(ModuleRoute, TheWriteStepDeclinedOrNotStarted) {
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    sys().elevationDeclined = true;
    sys().dialogAnswers = {true};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::ElevationDeclined);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, "elevation declined"}));
    EXPECT_EQ(sys().files.count(MODULE), 0u);
    EXPECT_EQ(sys().files[RECORD], record);

    for (bool retry : {true, false}) {
        fake::reset();
        installPlayer();
        package = makePackage("MOD", "Night Sky", payloadOf("the module"));
        sys().writeStepStartFailures = {1155};
        sys().retryAnswers = {retry};
        sys().dialogAnswers = {true};
        const std::string notStarted = "write step not started: 1155";
        const std::string ask = std::string("ask retry ") + MODULE + ": 1155";
        if (retry) {
            EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
            EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, notStarted, ask, WRITE_STEP, WRITE_MODULE, WRITE_RECORD,
                                              WRITTEN, START_HOST}));
        } else {
            EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::WriteCancelled);
            EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, notStarted, ask}));
            EXPECT_EQ(sys().files[RECORD], record);
        }
    }
}

TEST_F(ModuleRoute, WithoutThePlayerOnlyTheDownloadPageIsOffered) {
    Bytes shortRecord = playerRecordWith("C:\\Player\\");
    shortRecord.pop_back();
    Bytes noFolderEnd = playerRecordWith("C:\\Player\\");
    std::memset(&noFolderEnd[PLAYER_DIRECTORY_OFFSET], 'p', PLAYER_DIRECTORY_SIZE);
    struct Case {
        const char *what;
        bool hasRecord;
        Bytes recordBytes;
        bool download;
        Journal journal;
    };
    const Case cases[] = {
        {"no record, Download", false, {}, true, {"dialog ERR", std::string("open ") + DOWNLOAD_PAGE_URL}},
        {"no record, Later", false, {}, false, {"dialog ERR"}},
        {"a record of 771 bytes", true, shortRecord, false, {"dialog ERR"}},
        {"a folder field without its NUL",
         true,
         noFolderEnd,
         true,
         {"dialog ERR", std::string("open ") + DOWNLOAD_PAGE_URL}},
        {"an empty folder", true, playerRecordWith(""), false, {"dialog ERR"}},
        {"a relative folder", true, playerRecordWith("Player\\"), false, {"dialog ERR"}},
        {"a folder on the current drive", true, playerRecordWith("\\Player\\"), false, {"dialog ERR"}},
    };
    for (const Case &c : cases) {
        fake::reset();
        if (c.hasRecord)
            sys().files[RECORD] = c.recordBytes;
        Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
        sys().dialogAnswers = {c.download};
        EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::PlayerMissing) << c.what;
        EXPECT_EQ(sys().journal, c.journal) << c.what;
        EXPECT_EQ(sys().files.count(RECORD), c.hasRecord ? 1u : 0u) << c.what;
        if (c.hasRecord)
            EXPECT_EQ(sys().files[RECORD], c.recordBytes) << c.what << ": the record is not touched";
    }
}

TEST_F(ModuleRoute, FailedWritesAskAndCancelLeavesTheRecordAsItWas) {
    struct Case {
        const char *what;
        std::deque<std::uint32_t> moduleFailures;
        std::deque<std::uint32_t> recordFailures;
        std::deque<bool> retry;
        RouteOutcome outcome;
        Journal journal;
        bool recordPatched;
    };
    const std::string moduleFailed = std::string("write failed ") + MODULE + ": 5";
    const std::string askModule = std::string("ask retry ") + MODULE + ": 5";
    const std::string recordFailed = std::string("write failed ") + RECORD + ": 32";
    const std::string askRecord = std::string("ask retry ") + RECORD + ": 32";
    const Case cases[] = {
        {"declined", {}, {}, {}, RouteOutcome::Declined, {"dialog INSTALL: Night Sky"}, false},
        {"module write fails, Cancel: the record is untouched, nothing starts",
         {5},
         {},
         {false},
         RouteOutcome::WriteCancelled,
         {INSTALL_DIALOG, WRITE_STEP, moduleFailed, askModule, CANCELLED},
         false},
        {"module write fails, Retry: all goes on",
         {5},
         {},
         {true},
         RouteOutcome::Started,
         {INSTALL_DIALOG, WRITE_STEP, moduleFailed, askModule, WRITE_MODULE, WRITE_RECORD, WRITTEN, START_HOST},
         true},
        {"record save fails, Retry: saved, then the host starts",
         {},
         {32},
         {true},
         RouteOutcome::Started,
         {INSTALL_DIALOG, WRITE_STEP, WRITE_MODULE, recordFailed, askRecord, WRITE_RECORD, WRITTEN, START_HOST},
         true},
        {"record save fails, Cancel: the record stays, nothing starts",
         {},
         {32},
         {false},
         RouteOutcome::WriteCancelled,
         {INSTALL_DIALOG, WRITE_STEP, WRITE_MODULE, recordFailed, askRecord, CANCELLED},
         false},
    };
    for (const Case &c : cases) {
        fake::reset();
        installPlayer();
        Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
        sys().dialogAnswers = {c.outcome != RouteOutcome::Declined};
        sys().writeFailures[MODULE] = c.moduleFailures;
        sys().writeFailures[RECORD] = c.recordFailures;
        sys().retryAnswers = c.retry;
        EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), c.outcome) << c.what;
        EXPECT_EQ(sys().journal, c.journal) << c.what;
        EXPECT_EQ(sys().files[RECORD], c.recordPatched ? withModulePath(record, MODULE) : record) << c.what;
    }
}

TEST_F(ModuleRoute, AFolderWithoutItsFinalBackslashStillHoldsModuleAndHost) {
    record = playerRecordWith("C:\\Player");
    sys().files[RECORD] = record;
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    sys().dialogAnswers = {true};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, WRITE_MODULE, WRITE_RECORD, WRITTEN, START_HOST}))
        << "not C:\\PlayerNight Sky.ss, not C:\\Playery7 screen savers.scr";
    EXPECT_EQ(sys().files[RECORD], withModulePath(record, MODULE)) << "the folder field stays as it was";
}

TEST_F(ModuleRoute, AModuleWhoseChecksumFailsIsDamagedAndTheRecordStays) {
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    sys().files[PACKAGE_PATH].back() ^= 1; // as the write step reads it: a bad disk
    sys().dialogAnswers = {true};
    // The write step found the damage and said so; the first run adds no
    // second box.
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::DamagedToldThere);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, std::string("checksum mismatch ") + MODULE,
                                      "damaged box", STEP_DAMAGED}));
    EXPECT_EQ(sys().files.count(MODULE), 0u);
    EXPECT_EQ(sys().files[RECORD], record);
}

TEST_F(ModuleRoute, AMissingHostIsAStartThatFailedAfterTheInstall) {
    sys().files.erase(HOST);
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    sys().dialogAnswers = {true};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::StartFailed);
    EXPECT_EQ(sys().journal, (Journal{INSTALL_DIALOG, WRITE_STEP, WRITE_MODULE, WRITE_RECORD, WRITTEN,
                                      std::string("start failed ") + HOST}));
}

TEST_F(ModuleRoute, NamesAndFoldersThatDoNotFitStopItBeforeTheDialog) {
    struct Case {
        const char *what;
        std::string playerDirectory;
        std::string name;
        Record record;
    };
    const Case cases[] = {
        {"a device name", "C:\\Player\\", "NUL.ss", Record::With},
        {"a path separator in the name", "C:\\Player\\", "..\\..\\Windows\\evil", Record::With},
        // 10 + 243 + 3 = 256 characters: one too many for the module path.
        // A name that long leaves no room for the record: an older package.
        {"a module path of 256 characters", "C:\\Player\\", std::string(243, 'n'), Record::Without},
        // 235 + 20 = 255 characters: one too many for a composed path (254 and the NUL).
        {"a host path of 255 characters", "C:\\" + std::string(231, 'p') + "\\", "a", Record::With},
    };
    for (const Case &c : cases) {
        fake::reset();
        Bytes loaded = playerRecordWith(c.playerDirectory);
        sys().files[RECORD] = loaded;
        Package package = makePackage("MOD", c.name, payloadOf("the module"), c.record);
        EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Damaged) << c.what;
        EXPECT_TRUE(sys().journal.empty()) << c.what;
        EXPECT_EQ(sys().files[RECORD], loaded) << c.what;
    }
}

} // namespace
