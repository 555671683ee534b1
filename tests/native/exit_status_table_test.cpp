// The exit-status table that administrators read in
// docs/administrators.md is the installer's own (core/exit_codes.h): the
// same statuses, each for the same kind of run, so that a script written
// from the page tests for what the installer returns.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "core/exit_codes.h"

namespace {

// The rows of the page's table under "## Exit statuses": status -> run.
std::map<int, std::string> pageTable(const std::string &text, std::string *duplicates) {
    std::map<int, std::string> rows;
    size_t start = text.find("\n## Exit statuses");
    if (start == std::string::npos)
        return rows;
    size_t end = text.find("\n## ", start + 1);
    std::string section = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::regex row(R"(\n\| (\d+) \| ([a-z ]+) \| [^\n]+ \|)");
    for (auto match = std::sregex_iterator(section.begin(), section.end(), row); match != std::sregex_iterator();
         ++match) {
        int status = std::stoi((*match)[1]);
        if (!rows.emplace(status, (*match)[2]).second)
            *duplicates += std::to_string(status) + " ";
    }
    return rows;
}

std::string administratorsPage() {
    std::ifstream file(std::string(PROJECT_SOURCE_DIR) + "/docs/administrators.md");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ExitStatusTable, IsTheInstallersOwn) {
    std::string text = administratorsPage();
    ASSERT_FALSE(text.empty()) << "docs/administrators.md is missing";
    // Each status of core/exit_codes.h and the runs it ends: 0 and 3 end
    // runs by hand and unattended ones alike.
    const std::map<int, std::string> expected = {
        {EXIT_STARTED, "any"},
        {EXIT_NOT_STARTED, "by hand"},
        {EXIT_NO_PLAYER, "unattended"},
        {EXIT_NOT_FOR_USER, "any"},
        {EXIT_NAME_UNUSABLE, "unattended"},
        {EXIT_DECLINED, "unattended"},
        {EXIT_WRITE_FAILED, "unattended"},
        {EXIT_ANOTHER_RUN, "unattended"},
        {EXIT_DAMAGED, "unattended"},
    };
    static_assert(EXIT_STARTED == EXIT_INSTALLED, "one row gives both");
    std::string duplicates;
    std::map<int, std::string> rows = pageTable(text, &duplicates);
    EXPECT_EQ(duplicates, "") << "statuses given twice";
    EXPECT_EQ(rows, expected);
    // The "/?" box lists the same statuses.
    for (const auto &[status, run] : rows)
        EXPECT_NE(std::string(SWITCHES_HELP).find(std::to_string(status) + "\t"), std::string::npos) << status;
}

} // namespace
