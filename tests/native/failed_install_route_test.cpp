// An install is all or nothing, on the fake system: whichever of its steps
// fails, the run that reports the failure leaves the saver or module, the
// remover, the entry and the player's record as they were before it; one
// that succeeds leaves them all new.
#include <cstring>

#include "core/exit_codes.h"
#include "steps/removal.h"
#include "tests/native/route_test_support.h"

namespace {

using namespace route_test;

const char RECORD[] = "C:\\WINDOWS\\KORVEL.ini";
const char MODULE[] = "C:\\Player\\Night Sky.ss";
constexpr std::uint32_t DISK_FULL = 112;

enum class Unit { SaverForEveryone, SaverForUser, Module };
// What is there before the run: nothing, the unit of an earlier version, or
// a saver that the user copied into place by hand (no remover, no entry).
enum class Before { Nothing, EarlierVersion, CopiedByHand };
// The step that fails: the saver's or module's write, the remover's, the
// entry's, the record's, or the saver's copy stopped in the progress window.
enum class Failing { Nothing, Payload, Remover, Entry, Record, CopyStopped };

// Everything of the fake system that makes the unit. The versions' removers
// differ too: each holds its package's name field, with its version.
struct State {
    std::map<std::string, Bytes> files;
    std::map<std::string, std::map<std::string, std::string>> entries;
    bool operator==(const State &other) const { return files == other.files && entries == other.entries; }
};

State stateNow() { return State{fake::system().files, fake::system().entries}; }

std::string printed(const State &state) {
    std::string text;
    for (const auto &[path, bytes] : state.files)
        text += "  " + path + " (" + std::to_string(bytes.size()) + " bytes)\n";
    for (const auto &[key, values] : state.entries) {
        text += "  entry " + key;
        auto version = values.find("DisplayVersion");
        if (version != values.end())
            text += " " + version->second;
        text += "\n";
    }
    return text;
}

struct Paths {
    std::string installed; // the saver or the module
    RemovalPaths removal;
};

Paths pathsOf(Unit unit) {
    Paths paths;
    const char *fileName = unit == Unit::Module ? "Night Sky.ss" : "Ocean Waves.scr";
    EXPECT_TRUE(composeRemovalPaths(fileName, unit != Unit::SaverForUser, &paths.removal));
    paths.installed = unit == Unit::Module           ? std::string(MODULE)
                      : unit == Unit::SaverForUser ? std::string(paths.removal.removerFolder) + "\\" + fileName
                                                   : std::string("C:\\WINDOWS\\") + fileName;
    return paths;
}

class FailedInstall : public RouteTest {
protected:
    // Runs the package of that version unattended (/S), for the scope the
    // unit is for; its exit status.
    int install(Unit unit, const char *version, const Bytes &payload) {
        const char *tag = unit == Unit::Module ? "MOD" : "SCR";
        const char *name = unit == Unit::Module ? "Night Sky" : "Ocean Waves";
        sys().files[PACKAGE_PATH] = packager::buildPackage(stubInstaller(), tag, name, payload, {"Makers", version});
        std::strcpy(run.route.ownPath, PACKAGE_PATH);
        run.route.switches = Switches{};
        run.route.switches.silent = true;
        run.route.switches.currentUser = unit == Unit::SaverForUser;
        return fake::runInstallerIn(RunMode::Confirm);
    }

    // A new run on the same files and entries, as a later process sees them.
    void nextRun() {
        State kept = stateNow();
        fake::reset();
        sys().files = kept.files;
        sys().entries = kept.entries;
    }

    void prepare(Unit unit, Before before, const Paths &paths) {
        if (unit == Unit::Module)
            sys().files[RECORD] = playerRecordWith("C:\\Player\\");
        if (before == Before::EarlierVersion) {
            ASSERT_EQ(install(unit, "1.0", Bytes(3000, 'a')), 0);
            nextRun();
        } else if (before == Before::CopiedByHand) {
            sys().files[paths.installed] = payloadOf("a saver copied here by hand");
        }
    }
};

TEST_F(FailedInstall, AFailedStepLeavesTheUnitAsItWasAndASuccessLeavesItNew) {
    struct Case {
        const char *what;
        Unit unit;
        Before before;
        Failing failing;
        int status;
    };
    const Case cases[] = {
        {"for everyone, over v1: the saver's write fails", Unit::SaverForEveryone, Before::EarlierVersion,
         Failing::Payload, EXIT_WRITE_FAILED},
        {"for everyone, over v1: the remover does not fit", Unit::SaverForEveryone, Before::EarlierVersion,
         Failing::Remover, EXIT_WRITE_FAILED},
        {"for everyone, over v1: the entry is refused", Unit::SaverForEveryone, Before::EarlierVersion,
         Failing::Entry, EXIT_WRITE_FAILED},
        {"for everyone, over v1: all written", Unit::SaverForEveryone, Before::EarlierVersion, Failing::Nothing,
         0},
        {"for everyone, first install: the remover does not fit", Unit::SaverForEveryone, Before::Nothing,
         Failing::Remover, EXIT_WRITE_FAILED},
        {"for everyone, first install: the entry is refused", Unit::SaverForEveryone, Before::Nothing,
         Failing::Entry, EXIT_WRITE_FAILED},
        {"for everyone, over a saver copied by hand: the remover does not fit", Unit::SaverForEveryone,
         Before::CopiedByHand, Failing::Remover, EXIT_WRITE_FAILED},
        {"for everyone, over a saver copied by hand: the entry is refused", Unit::SaverForEveryone,
         Before::CopiedByHand, Failing::Entry, EXIT_WRITE_FAILED},
        {"for the user, first install: the saver's write fails", Unit::SaverForUser, Before::Nothing,
         Failing::Payload, EXIT_WRITE_FAILED},
        {"for the user, first install: the saver's copy is stopped", Unit::SaverForUser, Before::Nothing,
         Failing::CopyStopped, EXIT_DECLINED},
        {"for the user, first install: the disk is full after the saver", Unit::SaverForUser, Before::Nothing,
         Failing::Remover, EXIT_WRITE_FAILED},
        {"for the user, first install: the entry is refused", Unit::SaverForUser, Before::Nothing, Failing::Entry,
         EXIT_WRITE_FAILED},
        {"for the user, over v1: the remover does not fit", Unit::SaverForUser, Before::EarlierVersion,
         Failing::Remover, EXIT_WRITE_FAILED},
        {"for the user, over v1: the entry is refused", Unit::SaverForUser, Before::EarlierVersion, Failing::Entry,
         EXIT_WRITE_FAILED},
        {"for the user, first install: all written", Unit::SaverForUser, Before::Nothing, Failing::Nothing, 0},
        {"module, first install: the module's write fails", Unit::Module, Before::Nothing, Failing::Payload,
         EXIT_WRITE_FAILED},
        {"module, first install: the record cannot be saved", Unit::Module, Before::Nothing, Failing::Record,
         EXIT_WRITE_FAILED},
        {"module, first install: the remover does not fit", Unit::Module, Before::Nothing, Failing::Remover,
         EXIT_WRITE_FAILED},
        {"module, first install: the entry is refused", Unit::Module, Before::Nothing, Failing::Entry,
         EXIT_WRITE_FAILED},
        {"module, over v1: the record cannot be saved", Unit::Module, Before::EarlierVersion, Failing::Record,
         EXIT_WRITE_FAILED},
        {"module, over v1: the entry is refused", Unit::Module, Before::EarlierVersion, Failing::Entry,
         EXIT_WRITE_FAILED},
        {"module, over v1: all written", Unit::Module, Before::EarlierVersion, Failing::Nothing, 0},
    };
    const Bytes newPayload(5000, 'b');
    for (const Case &c : cases) {
        fake::reset();
        Paths paths = pathsOf(c.unit);
        prepare(c.unit, c.before, paths);
        State before = stateNow();
        switch (c.failing) {
        case Failing::Payload:
            sys().writeFailures[paths.installed] = {DISK_FULL};
            break;
        case Failing::Remover:
            sys().writeFailures[paths.removal.removerPath] = {DISK_FULL};
            break;
        case Failing::Entry:
            sys().writeFailures[paths.removal.fileName] = {5};
            break;
        case Failing::Record:
            sys().writeFailures[RECORD] = {5};
            break;
        case Failing::CopyStopped:
            sys().copiesStopped.insert(paths.installed);
            break;
        case Failing::Nothing:
            break;
        }
        // The package file is the run's own: it is there after either end.
        EXPECT_EQ(install(c.unit, "2.0", newPayload), c.status) << c.what;
        State after = stateNow();
        after.files.erase(PACKAGE_PATH);
        before.files.erase(PACKAGE_PATH);
        if (c.failing != Failing::Nothing) {
            EXPECT_TRUE(after == before) << c.what << "\nbefore:\n" << printed(before) << "after:\n" << printed(after);
            continue;
        }
        EXPECT_EQ(after.files[paths.installed], newPayload) << c.what;
        EXPECT_EQ(after.files.count(paths.removal.removerPath), 1u) << c.what;
        std::string root = c.unit == Unit::SaverForUser ? "HKCU " : "HKLM ";
        EXPECT_EQ(after.entries[root + paths.removal.fileName]["DisplayVersion"], "2.0") << c.what;
        if (c.unit == Unit::Module)
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(&after.files[RECORD][MODULE_PATH_OFFSET])), MODULE)
                << c.what;
    }
}

} // namespace
