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
        std::strcpy(ownPath, OWN_PATH);
    }
};

TEST_F(Dispatch, EachEndBecomesItsExitStatus) {
    struct Case {
        const char *what;
        const char *tag;
        std::string name;
        std::deque<bool> dialog;
        std::deque<bool> retry;
        int status;
        Journal journal;
    };
    const std::string saverInstall = "dialog INSTALL: Ocean Waves";
    const std::string target = "C:\\WINDOWS\\Ocean Waves.scr";
    const Case cases[] = {
        {"started", "SCR", "Ocean Waves", {true}, {}, 0,
         {saverInstall, "write " + target,
          "open C:\\WINDOWS\\rundll32.exe | desk.cpl,InstallScreenSaver " + target,
          "start " + target + " | " + target + " xxx xxx"}},
        {"declined", "SCR", "Ocean Waves", {false}, {}, 1, {saverInstall}},
        {"write cancelled", "SCR", "Ocean Waves", {true}, {false}, 1,
         {saverInstall, "write failed " + target + ": 5", "ask retry " + target + ": 5"}},
        {"player missing", "MOD", "Night Sky", {false}, {}, 1, {"dialog ERR"}},
        {"a name the route refuses: one damaged box", "SCR", "CON", {}, {}, 1, {"damaged box"}},
        {"neither SCR nor MOD: silence", "scr", "Ocean Waves", {}, {}, 1, {}},
    };
    for (const Case &c : cases) {
        fake::reset();
        std::strcpy(ownPath, OWN_PATH);
        sys().files[OWN_PATH] = packager::buildPackage(Bytes(200, 'x'), c.tag, c.name, payloadOf("the saver"));
        sys().dialogAnswers = c.dialog;
        sys().retryAnswers = c.retry;
        sys().writeFailures[target] = {5};
        if (c.retry.empty())
            sys().writeFailures.clear();
        EXPECT_EQ(runInstaller(), c.status) << c.what;
        EXPECT_EQ(sys().journal, c.journal) << c.what;
    }
}

TEST_F(Dispatch, ADamagedContainerGetsOneBoxAndNoRoute) {
    Bytes package = packager::buildPackage(Bytes(200, 'x'), "SCR", "Ocean Waves", payloadOf("the saver"));
    // A payload offset past the end of the file.
    packager::writeContainerHeader(package.data(), "SCR", static_cast<std::uint32_t>(package.size()));
    sys().files[OWN_PATH] = package;
    EXPECT_EQ(runInstaller(), 1);
    EXPECT_EQ(sys().journal, Journal{"damaged box"});
}

TEST_F(Dispatch, BeforeTheDialogOnlyTheHeaderAndTheNameAreRead) {
    Bytes package = packager::buildPackage(Bytes(200, 'x'), "SCR", "Ocean Waves", Bytes(1 << 20, 'p'));
    sys().files[OWN_PATH] = package;
    sys().dialogAnswers = {false};
    EXPECT_EQ(runInstaller(), 1);
    using Read = std::pair<std::uint64_t, std::uint32_t>;
    EXPECT_EQ(sys().packageReads, (std::vector<Read>{{0, 94}, {200, 255}}));
    EXPECT_EQ(sys().journal, Journal{"dialog INSTALL: Ocean Waves"}) << "declined: nothing copied";
}

TEST_F(Dispatch, FilesTooShortForTheirHeaderAreReadOnlyAsFarAsTheyGo) {
    // 90 bytes with the tag: damaged; 50 bytes: no tag at all.
    Bytes tagged(90, 'x');
    std::memcpy(tagged.data() + 84, "MOD", 3);
    sys().files[OWN_PATH] = tagged;
    EXPECT_EQ(runInstaller(), 1);
    EXPECT_EQ(sys().journal, Journal{"damaged box"});
    fake::reset();
    std::strcpy(ownPath, OWN_PATH);
    sys().files[OWN_PATH] = Bytes(50, 'x');
    EXPECT_EQ(runInstaller(), 1);
    EXPECT_TRUE(sys().journal.empty());
}

TEST_F(Dispatch, AnOwnFileThatCannotBeReadEndsInSilence) {
    EXPECT_EQ(runInstaller(), 1);
    EXPECT_TRUE(sys().journal.empty());
}

} // namespace
