// Installs for everyone or for the current user, by hand or unattended, on
// the fake system: which scope a run takes, where each writes, and every
// unattended end as its exit status.
#include <algorithm>
#include <cstring>

#include "core/exit_codes.h"
#include "core/name_limits.h"
#include "core/uninstall_entry.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char FOR_EVERYONE[] = "C:\\WINDOWS\\Ocean Waves.scr";
const char RECORD[] = "C:\\WINDOWS\\KORVEL.ini";

// Where the current user's saver goes: a folder of its own under the user's
// programs folder, with its remover beside it.
std::string userFolder() {
    char folder[9];
    removerFolderName("Ocean Waves.scr", folder);
    return std::string("C:\\Users\\someone\\AppData\\Local\\Programs\\Screen Savers\\") + folder;
}

class Scopes : public RouteTest {
protected:
    int runPackage(const Bytes &package, const Switches &switches) {
        sys().files[PACKAGE_PATH] = package;
        std::strcpy(run.route.ownPath, PACKAGE_PATH);
        run.route.switches = switches;
        return fake::runInstallerIn(RunMode::Confirm);
    }
    bool journalHas(const std::string &step) {
        return std::find(sys().journal.begin(), sys().journal.end(), step) != sys().journal.end();
    }
};

Switches none() {
    return Switches{};
}
Switches allUsers() {
    Switches s{};
    s.allUsers = true;
    return s;
}
Switches currentUser() {
    Switches s{};
    s.currentUser = true;
    return s;
}
Switches silent() {
    Switches s{};
    s.silent = true;
    return s;
}

// An administrator installs for everyone through the write step; a standard
// user, who could elevate only with another person's password, for the
// current user with no write step and no shield; the switches force either.
TEST_F(Scopes, TheRunTakesTheScopeTheTokenAndTheSwitchesSay) {
    struct Case {
        const char *what;
        bool canElevate;
        Switches switches;
        bool forEveryone;
    } cases[] = {
        {"an administrator", true, none(), true},
        {"a standard user", false, none(), false},
        {"a standard user, /ALLUSERS", false, allUsers(), true},
        {"an administrator, /CURRENTUSER", true, currentUser(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        run.canElevate = c.canElevate;
        sys().dialogAnswers = {true};
        EXPECT_EQ(runPackage(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")), c.switches), 0);
        std::string target = c.forEveryone ? FOR_EVERYONE : userFolder() + "\\Ocean Waves.scr";
        EXPECT_EQ(sys().files.count(target), 1u) << target;
        EXPECT_EQ(sys().files.count(c.forEveryone ? userFolder() + "\\Ocean Waves.scr" : FOR_EVERYONE), 0u);
        EXPECT_EQ(journalHas("write step"), c.forEveryone) << "only everyone's install elevates";
        EXPECT_EQ(sys().shield, c.forEveryone) << "the shield";
        EXPECT_EQ(sys().entries.count(std::string(c.forEveryone ? "HKLM " : "HKCU ") + "Ocean Waves.scr"), 1u);
        if (!c.forEveryone) {
            EXPECT_EQ(sys().files.count(userFolder() + "\\uninstall.exe"), 1u) << "the remover beside the saver";
            EXPECT_EQ(sys().entries["HKCU Ocean Waves.scr"]["UninstallString"],
                      "\"" + userFolder() + "\\uninstall.exe\"");
        }
        // The request names the saver by its full path in both scopes.
        EXPECT_TRUE(journalHas("open C:\\WINDOWS\\system32\\rundll32.exe | desk.cpl,InstallScreenSaver " + target));
    }
}

// An administrator who says no to the prompt is offered the install for
// the current user: Yes installs it so, No ends with nothing written.
TEST_F(Scopes, ADeclinedPromptOffersTheInstallForTheUserOnly) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        fake::reset();
        sys().elevationDeclined = true;
        sys().dialogAnswers = {true};
        sys().forUserOnlyAnswers = {yes};
        EXPECT_EQ(runPackage(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")), none()), yes ? 0 : 1);
        EXPECT_TRUE(journalHas("ask for the user only Ocean Waves"));
        EXPECT_EQ(sys().files.count(userFolder() + "\\Ocean Waves.scr"), yes ? 1u : 0u);
        EXPECT_EQ(sys().files.count(FOR_EVERYONE), 0u);
    }
}

// The current user's remover removes in the user's run: no write step, the
// entry under HKCU, and its copy waits for this run only. The setting goes
// where it names the saver by its path or by its short path, which is
// asked before this run deletes the saver.
TEST_F(Scopes, TheCurrentUsersRemoverRemovesWithoutElevation) {
    for (bool byShortPath : {false, true}) {
        SCOPED_TRACE(byShortPath ? "the setting by its short path" : "the setting by its path");
        fake::reset();
        sys().dialogAnswers = {true};
        ASSERT_EQ(runPackage(buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver")), currentUser()), 0);
        const std::string folder = userFolder().substr(userFolder().rfind('\\') + 1);
        const std::string shortPath =
            "C:\\Users\\someone\\AppData\\Local\\Programs\\SCREEN~1\\" + folder + "\\OCEA~EVM.SCR";
        sys().shortPaths[shortPath] = userFolder() + "\\Ocean Waves.scr";
        sys().screenSaverSetting = byShortPath ? shortPath : userFolder() + "\\Ocean Waves.scr";
        run = RunState();
        run.canElevate = true;
        sys().packageOpen = false;
        sys().journal.clear();
        sys().removalJournal.clear();
        sys().removeAnswers = {true};
        std::strcpy(run.route.ownPath, (userFolder() + "\\uninstall.exe").c_str());
        EXPECT_EQ(fake::runInstallerIn(RunMode::Confirm), 0);
        EXPECT_EQ(sys().journal, (Journal{"ask remove Ocean Waves", "removed box"}));
        EXPECT_EQ(sys().removalJournal,
                  (Journal{"remover removal started here", "delete " + userFolder() + "\\Ocean Waves.scr",
                           "user entry removed Ocean Waves.scr", "forget setting"}));
        EXPECT_EQ(sys().screenSaverSetting, "");
    }
}

// Every unattended end as its exit status, with no dialog and no box
// (only the journal's "no box" marks) and nothing started.
TEST_F(Scopes, EachUnattendedEndIsItsExitStatus) {
    Bytes good = buildTestPackage("SCR", "Ocean Waves", payloadOf("the saver"));
    Bytes cut = good;
    cut.pop_back();
    Bytes flipped = good;
    flipped.back() ^= 1;
    Bytes module = buildTestPackage("MOD", "Night Sky", payloadOf("the module"));
    Switches silentForUser = silent();
    silentForUser.currentUser = true;
    Switches withProgress{};
    withProgress.progress = true;
    enum Setup { Nothing, HeldTarget, DeclinedPrompt, Player, Elevated };
    struct Case {
        const char *what;
        Bytes package;
        Switches switches;
        Setup setup;
        int status;
        bool writeStep; // whether an elevated write step ran
    } cases[] = {
        {"installed", good, silent(), Nothing, EXIT_INSTALLED, true},
        {"installed, /SILENT", good, withProgress, Nothing, EXIT_INSTALLED, true},
        {"installed by an elevated run: no write step", good, silent(), Elevated, EXIT_INSTALLED, false},
        {"installed for the current user", good, silentForUser, Nothing, EXIT_INSTALLED, false},
        {"damaged", buildTestPackage("SCR", "CON", payloadOf("x")), silent(), Nothing, EXIT_DAMAGED, false},
        {"cut short", cut, silent(), Nothing, EXIT_DAMAGED, false},
        {"a payload that fails its checksum", flipped, silent(), Nothing, EXIT_DAMAGED, true},
        {"the target held open", good, silent(), HeldTarget, EXIT_WRITE_FAILED, true},
        {"the prompt declined", good, silent(), DeclinedPrompt, EXIT_DECLINED, false},
        {"a module without the player", module, silent(), Nothing, EXIT_NO_PLAYER, false},
        {"a module installed", module, silent(), Player, EXIT_INSTALLED, true},
        {"a module with /CURRENTUSER", module, silentForUser, Player, EXIT_NOT_FOR_USER, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        if (c.setup == HeldTarget)
            sys().writeFailures[FOR_EVERYONE] = {32};
        if (c.setup == DeclinedPrompt)
            sys().elevationDeclined = true;
        if (c.setup == Elevated)
            run.route.elevated = true;
        if (c.setup == Player) {
            sys().files[RECORD] = playerRecordWith("C:\\Player\\");
            sys().files["C:\\Player\\y7 screen savers.scr"] = payloadOf("the host");
        }
        EXPECT_EQ(runPackage(c.package, c.switches), c.status);
        for (const std::string &step : sys().journal) {
            EXPECT_EQ(step.rfind("dialog", 0), std::string::npos) << step;
            EXPECT_EQ(step.rfind("ask", 0), std::string::npos) << step;
            EXPECT_EQ(step.find("box"), step.rfind("no box", 0) == 0 ? 3u : std::string::npos) << step;
            EXPECT_EQ(step.rfind("start", 0), std::string::npos) << step << ": nothing is started";
            EXPECT_EQ(step.rfind("open", 0), std::string::npos) << step << ": no request, no browser";
        }
        EXPECT_EQ(journalHas("write step"), c.writeStep) << "the write step runs where it must";
    }
}

// By hand, a module asked for with /CURRENTUSER gets a box that says why,
// and nothing is looked at or written.
TEST_F(Scopes, AModuleForTheCurrentUserIsRefusedWithABox) {
    sys().files[RECORD] = playerRecordWith("C:\\Player\\");
    EXPECT_EQ(runPackage(buildTestPackage("MOD", "Night Sky", payloadOf("the module")), currentUser()), 1);
    EXPECT_EQ(sys().journal, (Journal{"module is for everyone box"}));
    EXPECT_EQ(sys().files.count("C:\\Player\\Night Sky.ss"), 0u);
}

// "/?" shows the switches and the exit statuses, whatever the package.
TEST_F(Scopes, TheHelpSwitchShowsTheBox) {
    Switches help{};
    help.help = true;
    EXPECT_EQ(runPackage(buildTestPackage("SCR", "Ocean Waves", payloadOf("x")), help), 0);
    EXPECT_EQ(sys().journal, (Journal{"switches box"}));
}

} // namespace

// The name limits the core states for each scope, against the paths this
// route composes with a standard installation's folders: at the limit the
// saver, its remover and its entry are written, and the entry's key path
// fits what the registry takes; one byte more, the current user's paths do
// not fit (the damaged-package box, nothing written), and everyone's key
// path is longer than the registry takes (Wine then refuses the entry).
TEST_F(Scopes, NamesInstallUpToTheCoresLimitForEachScope) {
    const FolderLengths standard = {STANDARD_WINDOWS_DIRECTORY_LENGTH, STANDARD_PROGRAM_FILES_LENGTH,
                                    STANDARD_USER_PROGRAMS_LENGTH, 0};
    const std::string userPrograms =
        "C:\\Users\\" + std::string(ASSUMED_USER_NAME_LENGTH, 'u') + "\\AppData\\Local\\Programs";
    ASSERT_EQ(userPrograms.size(), STANDARD_USER_PROGRAMS_LENGTH);
    const struct {
        InstallScope scope;
        Switches switches;
        std::size_t expected; // pinned: the limit as computed by hand
        bool pastLimitDamaged;
    } cases[] = {
        {InstallScope::ScreenSaverForEveryone, allUsers(), 204, false},
        {InstallScope::ScreenSaverForUser, currentUser(), 147, true},
    };
    for (const auto &c : cases) {
        std::size_t limit = longestNameIn(c.scope, standard);
        SCOPED_TRACE(limit);
        EXPECT_EQ(limit, c.expected);
        for (std::size_t length : {limit, limit + 1}) {
            fake::reset();
            sys().windowsDirectory = "C:\\Windows";
            sys().programFiles = "C:\\Program Files";
            sys().userPrograms = userPrograms;
            run.canElevate = true;
            sys().dialogAnswers = {true};
            const std::string name(length, 'n');
            int status = runPackage(buildTestPackage("SCR", name, payloadOf("the saver")), c.switches);
            const std::string key =
                std::string(c.scope == InstallScope::ScreenSaverForUser ? "HKCU " : "HKLM ") + name + ".scr";
            bool pastLimit = length > limit;
            if (pastLimit && c.pastLimitDamaged) {
                EXPECT_EQ(status, 1) << "the damaged-package box";
                EXPECT_TRUE(sys().entries.empty());
                continue;
            }
            EXPECT_EQ(status, 0);
            ASSERT_EQ(sys().entries.count(key), 1u) << key;
            std::size_t keyPath = sizeof UNINSTALL_KEY_PREFIX - 1 + length + 4;
            EXPECT_EQ(keyPath <= UNINSTALL_KEY_PATH_LIMIT, !pastLimit) << keyPath;
        }
    }
}
