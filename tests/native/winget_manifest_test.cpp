// The winget manifest that the README shows makers: its switches, scopes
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
    for (const char *line : {"InstallerType: exe", "  Silent: /S", "  SilentWithProgress: /SILENT",
                             "ProductCode: Ocean Waves.scr"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Each scope with the switch that forces it.
    std::regex scope(R"(Scope: (user|machine)\n(?:    .*\n)*?      Custom: (/\w+))");
    std::set<std::string> scopes;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), scope); match != std::sregex_iterator();
         ++match) {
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

} // namespace
