// runInstaller on the fake system: the own file read, the route chosen by
// the kind tag, and each end turned into its one message and exit status.
#include <cstring>

#include "installer/run_installer.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char OWN_PATH[] = "C:\\Downloads\\Ocean Waves Setup.exe";

class Dispatch : public RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        // The route's own path names the file that runInstaller reads, so it has to be set before
        // each run; the loops that call fake::reset() copy it in again.
        std::strcpy(run.route.ownPath, OWN_PATH);
    }
};

TEST_F(Dispatch, EachEndBecomesItsExitStatus) {
    struct Case {
        const char *what;
        const char *tag;
        std::string name;
        std::deque<bool> dialog;
        // Answers to the retry question. A case that has one also gets a failing write; an empty
        // list means that the writes succeed.
        std::deque<bool> retry;
        int status;
        Journal journal;
    };
    const std::string saverInstall = "dialog INSTALL: Ocean Waves";
    const std::string target = "C:\\WINDOWS\\Ocean Waves.scr";
    // Journals are compared whole and in order. After a started install the write step has
    // reported back before the control panel request and the start, as both name the file it
    // wrote.
    const Case cases[] = {
        {"started",
         "SCR",
         "Ocean Waves",
         {true},
         {},
         0,
         {saverInstall, "write step", "write " + target, STEP_WRITTEN,
          "open C:\\WINDOWS\\system32\\rundll32.exe | desk.cpl,InstallScreenSaver " + target,
          "start " + target + " | " + target + " xxx xxx"}},
        {"declined", "SCR", "Ocean Waves", {false}, {}, 1, {saverInstall}},
        {"write cancelled",
         "SCR",
         "Ocean Waves",
         {true},
         {false},
         1,
         {saverInstall, "write step", "write failed " + target + ": 5", "ask retry " + target + ": 5", STEP_CANCELLED}},
        {"player missing", "MOD", "Night Sky", {false}, {}, 1, {"dialog ERR"}},
        {"a name the route refuses: one damaged box", "SCR", "CON", {}, {}, 1, {"damaged box"}},
        {"neither SCR nor MOD: silence", "scr", "Ocean Waves", {}, {}, 1, {}},
    };
    for (const Case &c : cases) {
        fake::reset();
        std::strcpy(run.route.ownPath, OWN_PATH);
        sys().files[OWN_PATH] = buildTestPackage(c.tag, c.name, payloadOf("the saver"));
        sys().dialogAnswers = c.dialog;
        sys().retryAnswers = c.retry;
        // Error 5 is set for every case, then cleared where no retry answer is given, so only
        // "write cancelled" meets it: the write fails, the retry question is answered no, and the
        // step ends as cancelled.
        sys().writeFailures[target] = {5};
        if (c.retry.empty())
            sys().writeFailures.clear();
        EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), c.status) << c.what;
        EXPECT_EQ(sys().journal, c.journal) << c.what;
    }
}

TEST_F(Dispatch, ADamagedContainerGetsOneBoxAndNoRoute) {
    Bytes package = buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver"));
    // A payload offset past the end of the file.
    putLittleEndian(package, 90, package.size(), 4);
    // The offset now equals the file's length, which leaves no room for the 255-byte name field.
    sys().files[OWN_PATH] = package;
    EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 1);
    EXPECT_EQ(sys().journal, Journal{"damaged box"});
}

TEST_F(Dispatch, BeforeTheDialogOnlyTheHeadersTheNameAndThePaddingAreRead) {
    // More than 1 MiB of payload, so a read into it would stand out in the list; the 3 extra bytes
    // keep its end off an 8-byte boundary.
    Bytes package = buildTestPackage("SCR", "Ocean Waves", Bytes((1 << 20) + 3, 'p'));
    appendSignature(package, Bytes(40, 'c'));
    sys().files[OWN_PATH] = package;
    sys().dialogAnswers = {false};
    EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 1);
    using Read = std::pair<std::uint64_t, std::uint32_t>;
    // The container header, the PE headers, the name field, and the zero
    // padding between the payload's end and the certificate table.
    std::uint64_t payloadEnd = STUB_SIZE + NAME_FIELD_SIZE + (1 << 20) + 3;
    // The bytes up to the next multiple of 8. The outer % 8 turns 8 into 0 for an end already on
    // the boundary. Here STUB_SIZE is a multiple of 8, so the end leaves a remainder of 2 and the
    // padding is 6 bytes.
    std::uint32_t padding = static_cast<std::uint32_t>((8 - payloadEnd % 8) % 8);
    ASSERT_NE(padding, 0u);
    EXPECT_EQ(sys().packageReads,
              (std::vector<Read>{{0, 94}, {STUB_SIZE, 255}, {STUB_PE_HEADERS, 264}, {payloadEnd, padding}}));
    EXPECT_EQ(sys().journal, Journal{"dialog INSTALL: Ocean Waves"}) << "declined: nothing copied";
}

TEST_F(Dispatch, FilesTooShortForTheirHeaderAreReadOnlyAsFarAsTheyGo) {
    // 90 bytes with the tag: damaged; 50 bytes: no tag at all.
    Bytes tagged(90, 'x');
    // The tag fills bytes 84 to 86, but the header runs to 94, so 90 bytes are enough to name the
    // kind and too few for the offset.
    std::memcpy(tagged.data() + 84, "MOD", 3);
    sys().files[OWN_PATH] = tagged;
    EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 1);
    EXPECT_EQ(sys().journal, Journal{"damaged box"});
    fake::reset();
    std::strcpy(run.route.ownPath, OWN_PATH);
    sys().files[OWN_PATH] = Bytes(50, 'x');
    EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 1);
    EXPECT_TRUE(sys().journal.empty());
}

// What the package may hold after its payload, and what becomes of it.
TEST_F(Dispatch, TheRecordAndTheSignatureDecideWhereThePayloadEnds) {
    // 27 bytes: the payload ends 6 bytes before an 8-byte boundary.
    Bytes payload(27);
    // Steps of 37 give 27 different values, 1, 38, 75 and so on, none of them zero. A lost, moved
    // or extra byte shows, and payload cannot be mistaken for zero padding.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>(i * 37 + 1);
    // The remainder 2 gives 6 bytes of padding. Without padding, the case that spoils it would hit
    // the certificate table instead.
    ASSERT_EQ((STUB_SIZE + NAME_FIELD_SIZE + payload.size()) % 8, 2u);
    const Bytes certificate(48, 'c');
    const std::string target = "C:\\WINDOWS\\Ocean Waves.scr";
    // Signs first and changes afterwards, so each case spoils a package that was complete.
    auto signedWith = [&](Record record, auto change) {
        Bytes package = buildTestPackage("SCR", "Ocean Waves", payload, record);
        appendSignature(package, certificate);
        change(package);
        return package;
    };
    auto unchanged = [](Bytes &) {};
    Bytes older = buildTestPackage("SCR", "Ocean Waves", payload, Record::Without);
    Bytes olderPadded = older;
    // Rounds up to a multiple of 8: a length that leaves 2 grows by 6. Without a record nothing
    // tells padding from payload, so the signed older package installs 27 + 6 = 33 bytes.
    olderPadded.resize((older.size() + 7) / 8 * 8, 0);
    struct Case {
        const char *what;
        Bytes package;
        bool damaged;
        Bytes installed; // when not damaged
    };
    // The record fixes where the payload ends, so with it a byte missing or left over counts as
    // damage; without it the payload runs to the end of the file or to the certificate table.
    const Case cases[] = {
        {"recorded, unsigned", buildTestPackage("SCR", "Ocean Waves", payload), false, payload},
        {"recorded, signed", signedWith(Record::With, unchanged), false, payload},
        {"older, unsigned: all after the name", older, false, payload},
        {"older, signed: the table is left out, its padding stays in", signedWith(Record::Without, unchanged), false,
         Bytes(olderPadded.begin() + STUB_SIZE + NAME_FIELD_SIZE, olderPadded.end())},
        {"recorded, cut inside the payload",
         [&] {
             Bytes p = buildTestPackage("SCR", "Ocean Waves", payload);
             p.resize(p.size() - 5);
             return p;
         }(),
         true,
         {}},
        {"recorded, bytes appended",
         [&] {
             Bytes p = buildTestPackage("SCR", "Ocean Waves", payload);
             p.push_back(0);
             return p;
         }(),
         true,
         {}},
        {"recorded, cut inside the certificate table",
         signedWith(Record::With, [](Bytes &p) { p.pop_back(); }),
         true,
         {}},
        {"recorded, bytes after the certificate table",
         signedWith(Record::With, [](Bytes &p) { p.push_back(0); }),
         true,
         {}},
        {"recorded, padding that is not zero",
         signedWith(Record::With, [&](Bytes &p) { p[STUB_SIZE + NAME_FIELD_SIZE + payload.size()] = 1; }),
         true,
         {}},
        {"recorded, security directory into the payload",
         signedWith(Record::With, [](Bytes &p) { putLittleEndian(p, STUB_SECURITY_ENTRY, STUB_SIZE + 300, 4); }),
         true,
         {}},
        {"recorded, security directory outside the file",
         signedWith(Record::With, [](Bytes &p) { putLittleEndian(p, STUB_SECURITY_ENTRY + 4, 0x10000, 4); }),
         true,
         {}},
    };
    for (const Case &c : cases) {
        fake::reset();
        std::strcpy(run.route.ownPath, OWN_PATH);
        sys().files[OWN_PATH] = c.package;
        sys().dialogAnswers = {true};
        int status = fake::runInstallerIn(RunMode::Confirm);
        if (c.damaged) {
            EXPECT_EQ(status, 1) << c.what;
            EXPECT_EQ(sys().journal, Journal{"damaged box"}) << c.what << ": decided before the dialog";
            // The answer was never taken, since the run ended before the dialog.
            sys().dialogAnswers.clear();
        } else {
            EXPECT_EQ(status, 0) << c.what;
            EXPECT_EQ(sys().files[target], c.installed) << c.what;
        }
    }
}

TEST_F(Dispatch, APayloadWhoseChecksumFailsGetsTheDamagedBoxAfterInstall) {
    Bytes package = buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver"));
    package.back() ^= 0x20;
    // One bit of the last payload byte is changed and the length is not, so the headers pass, the
    // dialog appears, and only the checksum in the write step finds the fault.
    sys().files[OWN_PATH] = package;
    const std::string target = "C:\\WINDOWS\\Ocean Waves.scr";
    // A file already there must survive the failed write as it was.
    sys().files[target] = payloadOf("the old saver");
    sys().dialogAnswers = {true};
    EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 1);
    // The write step shows the box itself and then reports the damage; the first run adds no
    // second box.
    EXPECT_EQ(sys().journal, (Journal{"dialog INSTALL: Ocean Waves", "write step", "checksum mismatch " + target,
                                      "damaged box", STEP_DAMAGED}))
        << "no control panel request, no start";
    EXPECT_EQ(sys().files[target], payloadOf("the old saver"));
}

TEST_F(Dispatch, AnOwnFileThatCannotBeReadEndsInSilence) {
    // Nothing was put at OWN_PATH, so reading the own file fails: status 1 and no box.
    EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 1);
    EXPECT_TRUE(sys().journal.empty());
}

// The write step checks its own file as the first run does: a damaged
// package gets the damaged-package box there, and nothing is written; a
// command line that only starts like the write step's is refused unread.
TEST_F(Dispatch, TheWriteStepAloneRefusesWhatIsNotItsJob) {
    const std::string target = "C:\\WINDOWS\\Ocean Waves.scr";
    Bytes cut = buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver"));
    cut.pop_back();
    Bytes flipped = buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver"));
    // Same length, other content: the structure still fits, so this is found only by the checksum
    // at the target, whereas the cut package is refused before a write is tried.
    flipped.back() ^= 1;
    struct Case {
        const char *what;
        RunMode mode;
        Bytes package;
        bool packagePresent;
        // A write step's status can join a flag with a system error code, as in
        // WRITE_STEP_OWN_FILE_FAILED | 2, so the result is cast and compared as unsigned.
        unsigned status;
        Journal journal;
    } cases[] = {
        {"written",
         RunMode::WriteStep,
         buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")),
         true,
         WRITE_STEP_WRITTEN,
         {"write " + target}},
        {"cut short", RunMode::WriteStep, cut, true, WRITE_STEP_DAMAGED, {"damaged box"}},
        {"checksum",
         RunMode::WriteStep,
         flipped,
         true,
         WRITE_STEP_DAMAGED,
         {"checksum mismatch " + target, "damaged box"}},
        {"a name the route refuses",
         RunMode::WriteStep,
         buildTestPackage("SCR", "CON", payloadOf("x")),
         true,
         WRITE_STEP_DAMAGED,
         {"damaged box"}},
        // Its own file not there: it says so, with the system's code (2).
        {"no package", RunMode::WriteStep, {}, false, WRITE_STEP_OWN_FILE_FAILED | 2, {}},
        {"refused command line", RunMode::Refused, buildTestPackage("SCR", "Ocean Waves", payloadOf("x")), true, 1, {}},
    };
    for (const Case &c : cases) {
        fake::reset();
        std::strcpy(run.route.ownPath, OWN_PATH);
        if (c.packagePresent)
            sys().files[OWN_PATH] = c.package;
        EXPECT_EQ(static_cast<unsigned>(fake::runInstallerIn(c.mode)), c.status) << c.what;
        EXPECT_EQ(sys().journal, c.journal) << c.what << ": no dialog, no start";
        // The target may exist only after the one status that means written; every other end must
        // leave no file behind.
        EXPECT_EQ(sys().files.count(target), c.status == WRITE_STEP_WRITTEN ? 1u : 0u) << c.what;
        if (c.mode == RunMode::Refused)
            EXPECT_TRUE(sys().packageReads.empty()) << "refused unread";
    }
}

} // namespace
