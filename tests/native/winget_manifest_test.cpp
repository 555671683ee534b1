// The winget manifest that docs/administrators.md shows: its switches, scopes
// and expected return codes are the installer's own (core/exit_codes.h,
// core/own_path.h's switches), so that a maker who copies it submits what
// the installer does.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/exit_codes.h"

namespace {

std::string manifest() {
    std::ifstream file(std::string(PROJECT_SOURCE_DIR) + "/docs/winget/ExampleStudio.OceanWaves.installer.yaml");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(WingetManifest, NamesTheInstallersSwitchesScopesAndCodes) {
    std::string text = manifest();
    ASSERT_FALSE(text.empty());
    for (const char *line :
         {"InstallerType: exe", "  Silent: /S", "  SilentWithProgress: /SILENT", "ProductCode: Ocean Waves.scr"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Each scope with the switch that forces it.
    std::regex scope(R"(Scope: (user|machine)\n(?:    .*\n)*?      Custom: (/\w+))");
    std::set<std::string> scopes;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), scope); match != std::sregex_iterator(); ++match) {
        std::string which = (*match)[1], custom = (*match)[2];
        EXPECT_EQ(custom, which == "user" ? "/CURRENTUSER" : "/ALLUSERS") << which;
        scopes.insert(which);
    }
    EXPECT_EQ(scopes, (std::set<std::string>{"user", "machine"}));
    // The codes: exactly the unattended ends other than success.
    std::set<int> listed;
    std::regex code(R"(InstallerReturnCode: (\d+))");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), code); match != std::sregex_iterator(); ++match)
        listed.insert(std::stoi((*match)[1]));
    EXPECT_EQ(listed, (std::set<int>{EXIT_NO_PLAYER, EXIT_NOT_FOR_USER, EXIT_NAME_UNUSABLE, EXIT_DECLINED,
                                     EXIT_WRITE_FAILED, EXIT_ANOTHER_RUN, EXIT_DAMAGED}));
    // The same codes are in the "/?" box.
    for (int value : listed)
        EXPECT_NE(std::string(SWITCHES_HELP).find("\n" + std::to_string(value) + "\t"), std::string::npos) << value;
}

// What winget and its community repository's checks take of the file: the
// placeholder hash a text (a YAML reader takes 64 digits for a number, which
// the schema's string pattern refuses), no DisplayVersion that repeats the
// PackageVersion, 1603 (a write that failed: a file in use, but also a full
// disk or missing rights) not said to be a file in use, and the machine
// entry marked as one that asks for elevation itself.
TEST(WingetManifest, SaysWhatTheRepositorysChecksAndTheCodesMean) {
    std::string text = manifest();
    ASSERT_FALSE(text.empty());
    std::regex hash(R"(InstallerSha256: (\S+))");
    int hashes = 0;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), hash); match != std::sregex_iterator();
         ++match, ++hashes)
        EXPECT_EQ((*match)[1].str().front(), '"') << (*match)[1];
    EXPECT_EQ(hashes, 2);
    EXPECT_EQ(text.find("DisplayVersion: 1.0.0"), std::string::npos);
    std::smatch response;
    std::regex code1603(R"(InstallerReturnCode: 1603\n\s+ReturnResponse: (\w+))");
    ASSERT_TRUE(std::regex_search(text, response, code1603));
    EXPECT_EQ(response[1], "contactSupport");
    std::regex machine(R"(Scope: machine\n(?:    .*\n)*?    ElevationRequirement: elevatesSelf\n)");
    EXPECT_TRUE(std::regex_search(text, machine)) << "the machine entry elevates itself";
    std::size_t userAt = text.find("Scope: user"), machineAt = text.find("Scope: machine");
    ASSERT_LT(userAt, machineAt);
    std::string userEntry = text.substr(userAt, machineAt - userAt);
    EXPECT_EQ(userEntry.find("ElevationRequirement"), std::string::npos) << "the user entry never elevates";
}

} // namespace
