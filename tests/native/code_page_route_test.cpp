// The routes and the code pages on the fake system, whose system code page
// is ISO 8859-1: the player's record read and written in it, and names that
// it cannot hold refused before the dialog, with one box and nothing
// changed; and, where the process's code page is not UTF-8, the name in the
// system's code page for the dialog and the file.
#include <cstring>

#include "core/player_record_fields.h"
#include "installer/run_installer.h"
#include "module/install_module.h"
#include "screensaver/install_screen_saver.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char RECORD[] = "C:\\WINDOWS\\KORVEL.ini";
const char OWN_PATH[] = "C:\\Downloads\\Setup.exe";
// The player's folder as the record holds it (ISO 8859-1) and as the
// installer uses it (UTF-8).
const std::string FOLDER_IN_RECORD = "C:\\Spieler f\xFCr Tr\xE4ume\\";
const std::string FOLDER = u8"C:\\Spieler für Träume\\";
const std::string HOST = FOLDER + "y7 screen savers.scr";

class CodePages : public RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        record = playerRecordWith(FOLDER_IN_RECORD);
        sys().files[RECORD] = record;
        sys().files[HOST] = payloadOf("the host");
    }
    Bytes record;
};

TEST_F(CodePages, TheRecordsFolderIsReadAndTheModulePathWrittenInTheSystemsCodePage) {
    struct Case {
        const char *what;
        std::string name;
        std::string nameInRecord;
    } cases[] = {
        {"plain name", "Night Sky", "Night Sky"},
        {"a name that code page holds", u8"Nächtliche Strömung",
         "N\xE4"
         "chtliche Str\xF6mung"},
    };
    for (const Case &c : cases) {
        SetUp();
        Package package = makePackage("MOD", c.name, payloadOf("the module"));
        sys().dialogAnswers = {true};
        std::string module = FOLDER + c.name + ".ss";
        EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started) << c.what;
        EXPECT_EQ(sys().journal, (Journal{"dialog INSTALL: " + c.name, "write step", "write " + module,
                                          std::string("write ") + RECORD, STEP_WRITTEN, "start " + HOST + " | "}))
            << c.what;
        Bytes expected = record;
        std::string path = FOLDER_IN_RECORD + c.nameInRecord + ".ss";
        std::memcpy(&expected[MODULE_PATH_OFFSET], path.c_str(), path.size() + 1);
        EXPECT_EQ(sys().files[RECORD], expected) << c.what;
    }
}

// Neither the user's run nor the write step goes on with a name that the
// record cannot hold: one box, the record as it was, nothing written or
// started. The write step shows its own box and says "cancelled".
TEST_F(CodePages, AModuleNameTheRecordCannotHoldIsRefusedBeforeTheDialog) {
    for (RunMode mode : {RunMode::Confirm, RunMode::WriteStep}) {
        for (const std::string name : {u8"夜空", u8"Ночное небо", u8"Ocean \U0001F30A"}) {
            SetUp();
            std::strcpy(run.route.ownPath, OWN_PATH);
            sys().files[OWN_PATH] = buildTestPackage("MOD", name, payloadOf("the module"));
            unsigned cancelled = mode == RunMode::WriteStep ? WRITE_STEP_CANCELLED : 1;
            EXPECT_EQ(static_cast<unsigned>(fake::runInstallerIn(mode)), cancelled) << name;
            EXPECT_EQ(sys().journal, (Journal{"name not in code page box"})) << name;
            EXPECT_EQ(sys().files[RECORD], record) << name;
            EXPECT_EQ(sys().files.count(FOLDER + name + ".ss"), 0u) << name;
        }
    }
}

// A record whose folder, once converted, no longer fits a path means no
// player, as one that is too long in the record itself.
TEST_F(CodePages, AFolderTooLongOnceConvertedMeansNoPlayer) {
    std::string longFolder = "C:\\" + std::string(200, '\xE4') + "\\";
    ASSERT_LT(longFolder.size(), PLAYER_DIRECTORY_SIZE);
    sys().files[RECORD] = record = playerRecordWith(longFolder);
    Package package = makePackage("MOD", "Night Sky", payloadOf("the module"));
    sys().dialogAnswers = {false};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::PlayerMissing);
    EXPECT_EQ(sys().journal, (Journal{"dialog ERR"}));
    EXPECT_EQ(sys().files[RECORD], record);
}

// Without the UTF-8 setting the "A" calls take the system's code page: the
// name goes to the dialog and into the file name converted, or, when that
// code page cannot hold it, the package is refused before the dialog.
TEST_F(CodePages, WithoutTheUtf8SettingTheNameIsUsedInTheSystemsCodePage) {
    sys().utf8Process = false;
    Package package = makePackage("SCR", u8"Nächtliche Strömung", payloadOf("the saver"));
    sys().dialogAnswers = {true};
    const std::string target =
        "C:\\WINDOWS\\N\xE4"
        "chtliche Str\xF6mung.scr";
    EXPECT_EQ(installScreenSaver(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
    ASSERT_GE(sys().journal.size(), 3u);
    EXPECT_EQ(sys().journal[0],
              "dialog INSTALL: N\xE4"
              "chtliche Str\xF6mung");
    EXPECT_EQ(sys().journal[2], "write " + target);
    EXPECT_EQ(sys().files[target], payloadOf("the saver"));

    // The module route: the folder and the module path need no conversion.
    SetUp();
    sys().utf8Process = false;
    sys().files[FOLDER_IN_RECORD + "y7 screen savers.scr"] = payloadOf("the host");
    package = makePackage("MOD", u8"Träume", payloadOf("the module"));
    sys().dialogAnswers = {true};
    EXPECT_EQ(installModule(package.header, fake::route(RunMode::Confirm)), RouteOutcome::Started);
    std::string module = FOLDER_IN_RECORD + "Tr\xE4ume.ss";
    EXPECT_EQ(sys().files[module], payloadOf("the module"));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&sys().files[RECORD][MODULE_PATH_OFFSET])), module);

    for (const char *tag : {"SCR", "MOD"}) {
        SetUp();
        sys().utf8Process = false;
        std::strcpy(run.route.ownPath, OWN_PATH);
        sys().files[OWN_PATH] = buildTestPackage(tag, u8"夜空", payloadOf("the payload"));
        auto before = sys().files;
        EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 1) << tag;
        EXPECT_EQ(sys().journal, (Journal{"name not in code page box"})) << tag;
        EXPECT_EQ(sys().files, before) << tag;
    }
}

} // namespace
