// What an install leaves for its removal (the remover, the entry in the
// list of installed programs) and the remover's run, on the fake system.
#include <algorithm>
#include <cstring>

#include "core/container.h"
#include "core/uninstall_entry.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char SAVER[] = "C:\\WINDOWS\\Ocean Waves.scr";
const char RECORD[] = "C:\\WINDOWS\\KORVEL.ini";
const char MODULE[] = "C:\\Player\\Night Sky.ss";

// Where the remover of an installed file lies: its own folder under Program
// Files, named by removerFolderName.
std::string removerOf(const char *fileName) {
    char folder[9];
    removerFolderName(fileName, folder);
    return std::string("C:\\Program Files\\Screen Savers\\") + folder + "\\uninstall.exe";
}

// The package with a publisher and a version after its name.
Bytes withDetails(Bytes package, const std::string &name, const std::string &publisher, const std::string &version) {
    std::uint32_t offset = package[90] | package[91] << 8 | package[92] << 16 | package[93] << 24;
    std::string details = publisher + '\0' + version + '\0';
    std::memcpy(&package[offset + name.size() + 1], details.data(), details.size());
    return package;
}

class Removal : public RouteTest {
protected:
    // Installs the package through the user's run and its write step.
    void install(const Bytes &package, int expectedStatus = 0) {
        sys().files[PACKAGE_PATH] = package;
        std::strcpy(run.route.ownPath, PACKAGE_PATH);
        sys().dialogAnswers = {true};
        EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), expectedStatus);
    }
    // Runs the remover at `path` as the entry's command line does.
    int runRemover(const std::string &path, bool silent) {
        // A new process: the run state afresh, the files as they are.
        run = RunState();
        run.canElevate = true;
        sys().packageOpen = false;
        sys().journal.clear();
        sys().removalJournal.clear();
        std::strcpy(run.route.ownPath, path.c_str());
        run.route.switches.silent = silent;
        return fake::runInstallerIn(RunMode::Confirm);
    }
    // Runs the copy that a removal started, as the system does once the
    // removal's runs have ended: the remover's bytes, from the temporary
    // folder.
    void runCopy(const std::string &remover) {
        const std::string copy = "C:\\Users\\someone\\AppData\\Local\\Temp\\ssr1.tmp\\uninstall.exe";
        sys().files[copy] = sys().files[remover];
        run = RunState();
        sys().packageOpen = false;
        std::strcpy(run.route.ownPath, copy.c_str());
        fake::runInstallerIn(RunMode::RemoveRemover);
        sys().files.erase(copy);
    }
    // Whether a removal started its copy, as the journal says.
    bool copyStarted() const {
        for (const std::string &step : fake::system().removalJournal)
            if (step.rfind("remover removal started", 0) == 0)
                return true;
        return false;
    }
};

// The write step leaves, after the saver, its remover (the package's own
// program and name field, tagged as a screen saver's remover, no payload)
// and the entry with every value; a package without details leaves out
// Publisher and DisplayVersion.
TEST_F(Removal, AnInstallLeavesTheRemoverAndTheEntry) {
    const std::string remover = removerOf("Ocean Waves.scr");
    for (bool details : {false, true}) {
        SCOPED_TRACE(details ? "with details" : "without details");
        fake::reset();
        Bytes package = buildTestPackage("SCR", "Ocean Waves", Bytes(5000, 's'));
        if (details)
            package = withDetails(package, "Ocean Waves", "Example Studio", "1.2.3");
        install(package);
        EXPECT_EQ(sys().removalJournal, (Journal{"remover " + remover + " for RMS", "entry Ocean Waves.scr"}));
        std::map<std::string, std::string> expected = {
            {"DisplayName", "Ocean Waves"},
            {"DisplayIcon", std::string(SAVER) + ",0"},
            {"EstimatedSize", "5"},
            {"UninstallString", "\"" + remover + "\""},
            {"QuietUninstallString", "\"" + remover + "\" /S"},
        };
        if (details) {
            expected["Publisher"] = "Example Studio";
            expected["DisplayVersion"] = "1.2.3";
        }
        EXPECT_EQ(sys().entries["HKLM Ocean Waves.scr"], expected);
        // The remover reads as one: its own kind, the same name, no payload.
        ContainerHeader header;
        const Bytes &image = sys().files[remover];
        ASSERT_EQ(readContainerHeader(image.data(), image.size(), &header), ContainerStatus::Valid);
        EXPECT_EQ(header.kind, PackageKind::ScreenSaverRemover);
        EXPECT_STREQ(header.nameField, "Ocean Waves");
        EXPECT_EQ(header.payloadLength, 0u);
        EXPECT_STREQ(header.details.version, details ? "1.2.3" : "");
    }
}

// The icon is the saver's file and its index, so that a comma in the name
// is read as part of the path, not as the start of an index.
TEST_F(Removal, TheEntrysIconNamesTheSaverAndItsIndexWhateverTheName) {
    const struct {
        const char *name;
        const char *icon;
    } cases[] = {
        {"Ocean Waves", "C:\\WINDOWS\\Ocean Waves.scr,0"},
        {"A, B", "C:\\WINDOWS\\A, B.scr,0"},
        {"1,2", "C:\\WINDOWS\\1,2.scr,0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset();
        install(buildTestPackage("SCR", c.name, payloadOf("the saver")));
        EXPECT_EQ(sys().entries["HKLM " + std::string(c.name) + ".scr"]["DisplayIcon"], c.icon);
    }
}

// Names that differ only in the case of a letter beyond ASCII name one file
// ("Ärger.scr", "ärger.scr"), and share its remover's folder: the folder
// of the name in upper case, as the file system compares names.
TEST_F(Removal, NamesThatDifferOnlyInTheCaseOfAnyLetterShareTheRemover) {
    const std::string shared = "\"C:\\Program Files\\Screen Savers\\A7E60030\\uninstall.exe\"";
    for (const char *name : {"\xC3\x84rger", "\xC3\xA4rger", "\xC3\x84RGER"}) {
        SCOPED_TRACE(name);
        install(buildTestPackage("SCR", name, payloadOf("the saver")));
        EXPECT_EQ(sys().entries["HKLM " + std::string(name) + ".scr"]["UninstallString"], shared);
    }
}

// An install made before names were folded left the remover in the folder
// of the name as it was written (4DF1278E for "ärger.scr"): a package run
// again over it leaves its remover in the shared folder, then, once the
// entry names that one, removes the former remover, the current user's
// saver beside it, and the folder. Anything else in that folder stays, and
// so does the folder.
TEST_F(Removal, ARunAgainOverAnInstallFromBeforeFoldingLeavesNoSecondRemover) {
    const std::string name = "\xC3\xA4rger";
    const std::string file = name + ".scr";
    struct Case {
        const char *what;
        bool forEveryone;
        bool somethingElse;
    } cases[] = {
        {"for everyone", true, false},
        {"for the current user", false, false},
        {"a folder that holds something else too", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        const std::string removers =
            std::string(c.forEveryone ? "C:\\Program Files" : sys().userPrograms) + "\\Screen Savers\\";
        const std::string former = removers + "4DF1278E";
        const std::string own = removers + "A7E60030";
        sys().files[former];
        sys().files[former + "\\uninstall.exe"] = payloadOf("the former remover");
        if (!c.forEveryone)
            sys().files[former + "\\" + file] = payloadOf("the former saver");
        if (c.somethingElse)
            sys().files[former + "\\notes.txt"] = payloadOf("the user's");
        run.route.switches.currentUser = !c.forEveryone;
        install(buildTestPackage("SCR", name, payloadOf("the saver")));
        EXPECT_EQ(sys().files.count(own + "\\uninstall.exe"), 1u);
        EXPECT_EQ(sys().files.count(former + "\\uninstall.exe"), 0u);
        EXPECT_EQ(sys().files.count(former + "\\" + file), 0u);
        EXPECT_EQ(sys().files.count(former), c.somethingElse ? 1u : 0u);
        EXPECT_EQ(sys().files.count(former + "\\notes.txt"), c.somethingElse ? 1u : 0u);
        Journal expected = {"remover " + own + "\\uninstall.exe for " + (c.forEveryone ? "RMS" : "RUS"),
                            std::string(c.forEveryone ? "entry " : "user entry ") + file,
                            "delete " + former + "\\uninstall.exe"};
        if (!c.forEveryone)
            expected.push_back("delete " + former + "\\" + file);
        if (!c.somethingElse)
            expected.push_back("former folder removed " + former);
        EXPECT_EQ(sys().removalJournal, expected);
        EXPECT_EQ(sys().entries[(c.forEveryone ? "HKLM " : "HKCU ") + file]["UninstallString"],
                  "\"" + own + "\\uninstall.exe\"");
    }
}

// Run again, a package replaces the saver and rewrites the entry: a new
// version shows. Another package for the same file shares the entry.
TEST_F(Removal, ARunAgainRewritesTheEntry) {
    install(withDetails(buildTestPackage("SCR", "Ocean Waves", payloadOf("one")), "Ocean Waves", "A", "1.0"));
    install(withDetails(buildTestPackage("SCR", "Ocean Waves", payloadOf("two!")), "Ocean Waves", "B", "2.0"));
    EXPECT_EQ(sys().entries.size(), 1u);
    EXPECT_EQ(sys().entries["HKLM Ocean Waves.scr"]["DisplayVersion"], "2.0");
    EXPECT_EQ(sys().entries["HKLM Ocean Waves.scr"]["Publisher"], "B");
    EXPECT_EQ(sys().files[SAVER], payloadOf("two!"));
}

// The remover asks, then its write step starts the copy that removes the
// remover once both runs have ended, deletes the saver, then the entry;
// the user's run forgets the setting where it names the saver and says
// that it was removed. No keeps everything; /S neither asks nor tells.
TEST_F(Removal, TheRemoverAsksThenRemovesEverything) {
    const std::string remover = removerOf("Ocean Waves.scr");
    struct Case {
        const char *what;
        bool silent;
        std::deque<bool> answers;
        int status;
        Journal journal;
    } cases[] = {
        {"Yes", false, {true}, 0, {"ask remove Ocean Waves", "write step", STEP_WRITTEN, "removed box"}},
        {"No", false, {false}, 1, {"ask remove Ocean Waves"}},
        {"/S", true, {}, 0, {"write step", STEP_WRITTEN, "no box: removed box"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        install(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")));
        sys().screenSaverSetting = SAVER;
        sys().removeAnswers = c.answers;
        EXPECT_EQ(runRemover(remover, c.silent), c.status);
        EXPECT_EQ(sys().journal, c.journal);
        bool removed = c.status == 0;
        EXPECT_EQ(sys().files.count(SAVER), removed ? 0u : 1u);
        EXPECT_EQ(sys().entries.count("HKLM Ocean Waves.scr"), removed ? 0u : 1u);
        EXPECT_EQ(sys().screenSaverSetting, removed ? "" : SAVER);
        if (removed)
            EXPECT_EQ(sys().removalJournal, (Journal{"remover removal started", "delete " + std::string(SAVER),
                                                     "entry removed Ocean Waves.scr", "forget setting"}));
    }
}

// A setting that names the saver by its short (8.3) path is cleared too:
// which saver it names is asked while the saver is there, before the write
// step deletes it. The short path of another saver stays, and so does one
// whose saver was deleted by hand already (nothing tells whose it was).
TEST_F(Removal, ASettingThatNamesTheSaverByItsShortPathIsClearedToo) {
    const std::string remover = removerOf("Ocean Waves.scr");
    const std::string other = "C:\\WINDOWS\\Ocean Waves Too.scr";
    struct Case {
        const char *what;
        const char *setting;
        bool deletedByHand;
        bool cleared;
    } cases[] = {
        {"the saver's short path", "C:\\WINDOWS\\OCEA~EVM.SCR", false, true},
        {"another saver's short path", "C:\\WINDOWS\\OCEA~TOO.SCR", false, false},
        {"the short path of a saver deleted by hand", "C:\\WINDOWS\\OCEA~EVM.SCR", true, false},
        {"the saver's path, the saver deleted by hand", SAVER, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        install(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")));
        sys().files[other] = payloadOf("another saver");
        sys().shortPaths = {{"C:\\WINDOWS\\OCEA~EVM.SCR", SAVER}, {"C:\\WINDOWS\\OCEA~TOO.SCR", other}};
        if (c.deletedByHand)
            sys().files.erase(SAVER);
        sys().screenSaverSetting = c.setting;
        EXPECT_EQ(runRemover(remover, true), 0);
        EXPECT_EQ(sys().files.count(SAVER), 0u);
        EXPECT_EQ(sys().screenSaverSetting, c.cleared ? "" : c.setting);
    }
}

// A saver deleted by hand already: the remover still removes the entry. A
// saver that cannot be deleted asks Retry/Cancel; Cancel keeps everything.
TEST_F(Removal, AMissingSaverStillGoesAndAHeldOneAsks) {
    const std::string remover = removerOf("Ocean Waves.scr");
    install(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")));
    sys().files.erase(SAVER);
    EXPECT_EQ(runRemover(remover, true), 0);
    EXPECT_EQ(sys().entries.count("HKLM Ocean Waves.scr"), 0u);

    fake::reset();
    install(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")));
    sys().deleteFailures[SAVER] = {32, 32};
    sys().retryAnswers = {true, false};
    sys().removeAnswers = {true};
    EXPECT_EQ(runRemover(remover, false), 1);
    const std::string ask = std::string("ask retry remove ") + SAVER + ": 32";
    EXPECT_EQ(sys().journal, (Journal{"ask remove Ocean Waves", "write step", ask, ask, STEP_CANCELLED}));
    EXPECT_EQ(sys().files.count(SAVER), 1u);
    EXPECT_EQ(sys().entries.count("HKLM Ocean Waves.scr"), 1u);
    EXPECT_EQ(sys().files.count(remover), 1u);
}

// Wherever a removal stops, what is left can be finished from Settings:
// the copy that removes the remover is started before anything is
// deleted, the entry goes last, and the copy deletes the remover only once
// the entry is gone. A copy that cannot be started (the temporary folder
// missing or full) stops the removal with the removal's Retry/Cancel box,
// before anything goes. Then the remover, run again, finishes.
TEST_F(Removal, ARemovalThatStopsAnywhereLeavesWhatSettingsCanFinish) {
    enum class Failing { Nothing, Copy, Saver, Entry };
    struct Case {
        const char *what;
        Failing failing;
        std::uint32_t code;
        bool saverLeft;
    } cases[] = {
        {"nothing fails", Failing::Nothing, 0, false},
        {"the temporary folder is missing", Failing::Copy, 3, true},
        {"the temporary folder is full", Failing::Copy, 112, true},
        {"the saver is held", Failing::Saver, 32, true},
        {"the entry cannot be removed", Failing::Entry, 5, false},
    };
    for (bool forEveryone : {true, false})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (forEveryone ? ", for everyone" : ", for the current user"));
            fake::reset();
            char folderName[9];
            removerFolderName("Ocean Waves.scr", folderName);
            const std::string folder =
                (forEveryone ? sys().programFiles : sys().userPrograms) + "\\Screen Savers\\" + folderName;
            const std::string remover = folder + "\\uninstall.exe";
            const std::string saver = forEveryone ? std::string(SAVER) : folder + "\\Ocean Waves.scr";
            const std::string entry = (forEveryone ? "HKLM " : "HKCU ") + std::string("Ocean Waves.scr");
            run.route.switches.currentUser = !forEveryone;
            install(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")));
            ASSERT_EQ(sys().files.count(remover), 1u);
            ASSERT_EQ(sys().files.count(saver), 1u);
            std::string asked;
            if (c.failing == Failing::Copy) {
                sys().copyStartFailures = {c.code};
                asked = "ask retry remove " + remover + ": " + std::to_string(c.code);
            } else if (c.failing == Failing::Saver) {
                sys().deleteFailures[saver] = {c.code};
                asked = "ask retry remove " + saver + ": " + std::to_string(c.code);
            } else if (c.failing == Failing::Entry) {
                sys().deleteFailures["Ocean Waves.scr"] = {c.code};
                asked = "ask retry remove " +
                        std::string(forEveryone ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
                        UNINSTALL_KEY_PREFIX + "Ocean Waves.scr: " + std::to_string(c.code);
            }
            sys().removeAnswers = {true};
            sys().retryAnswers = {false};
            EXPECT_EQ(runRemover(remover, false), c.failing == Failing::Nothing ? 0 : 1);
            if (c.failing != Failing::Nothing)
                EXPECT_EQ(std::count(sys().journal.begin(), sys().journal.end(), asked), 1) << asked;
            if (c.failing == Failing::Copy)
                EXPECT_EQ(sys().removalJournal, (Journal{"remover removal not started: " + std::to_string(c.code)}))
                    << "nothing may go before the copy is there";
            EXPECT_EQ(copyStarted(), c.failing != Failing::Copy);
            if (copyStarted())
                runCopy(remover);
            EXPECT_EQ(sys().files.count(saver), c.saverLeft ? 1u : 0u);
            EXPECT_EQ(sys().entries.count(entry), c.failing == Failing::Nothing ? 0u : 1u);
            EXPECT_EQ(sys().files.count(remover), c.failing == Failing::Nothing ? 0u : 1u)
                << "the entry and its remover stay or go together";
            if (c.failing == Failing::Nothing)
                continue;
            // Settings runs the remover again, and it finishes.
            sys().removeAnswers = {true};
            EXPECT_EQ(runRemover(remover, false), 0);
            ASSERT_TRUE(copyStarted());
            runCopy(remover);
            EXPECT_EQ(sys().files.count(saver), 0u);
            EXPECT_EQ(sys().entries.count(entry), 0u);
            EXPECT_EQ(sys().files.count(remover), 0u);
            EXPECT_EQ(sys().files.count(folder), 0u);
        }
}

// A module's removal in the same order: a copy that cannot be started
// leaves the module, the record's path, the entry and the remover; an
// entry that cannot be removed keeps the remover once the copy runs.
TEST_F(Removal, AModulesRemovalThatStopsKeepsItsEntryAndRemover) {
    const std::string remover = removerOf("Night Sky.ss");
    for (bool copyFails : {true, false}) {
        SCOPED_TRACE(copyFails ? "the copy cannot be started" : "the entry cannot be removed");
        fake::reset();
        sys().files[RECORD] = playerRecordWith("C:\\Player\\");
        sys().files["C:\\Player\\y7 screen savers.scr"] = payloadOf("the host");
        install(buildTestPackage("MOD", "Night Sky", payloadOf("the module")));
        Bytes record = sys().files[RECORD];
        if (copyFails)
            sys().copyStartFailures = {3};
        else
            sys().deleteFailures["Night Sky.ss"] = {5};
        EXPECT_EQ(runRemover(remover, true), 1603);
        EXPECT_EQ(copyStarted(), !copyFails);
        if (copyStarted())
            runCopy(remover);
        EXPECT_EQ(sys().files.count(MODULE), copyFails ? 1u : 0u);
        EXPECT_EQ(sys().files[RECORD][MODULE_PATH_OFFSET] != '\0', copyFails);
        EXPECT_EQ(sys().entries.count("HKLM Night Sky.ss"), 1u);
        EXPECT_EQ(sys().files.count(remover), 1u);
    }
}

// A module's remover empties the record's module path where it names that
// module, and leaves every other byte of the record; a record that names
// another module is left as it is. Without the player, the entry still goes.
TEST_F(Removal, AModulesRemoverEmptiesTheRecordsPathOnlyWhereItNamesIt) {
    const std::string remover = removerOf("Night Sky.ss");
    Bytes record = playerRecordWith("C:\\Player\\");
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant == 0 ? "named" : variant == 1 ? "another module named" : "no player");
        fake::reset();
        sys().files[RECORD] = record;
        sys().files["C:\\Player\\y7 screen savers.scr"] = payloadOf("the host");
        install(buildTestPackage("MOD", "Night Sky", payloadOf("the module")));
        EXPECT_EQ(sys().entries["HKLM Night Sky.ss"]["DisplayIcon"], remover + ",0");
        Bytes installed = sys().files[RECORD];
        if (variant == 1)
            std::memcpy(&installed[MODULE_PATH_OFFSET], "C:\\Player\\Other.ss", 19);
        sys().files[RECORD] = installed;
        if (variant == 2)
            sys().files.erase(RECORD);
        EXPECT_EQ(runRemover(remover, true), 0);
        EXPECT_EQ(sys().entries.count("HKLM Night Sky.ss"), 0u);
        if (variant == 2)
            continue;
        EXPECT_EQ(sys().files.count(MODULE), 0u);
        Bytes expected = installed;
        if (variant == 0)
            expected[MODULE_PATH_OFFSET] = '\0';
        EXPECT_EQ(sys().files[RECORD], expected) << "only the path's first byte changes";
    }
}

} // namespace
