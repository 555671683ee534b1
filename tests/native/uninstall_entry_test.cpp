// The entry's install date: eight digits, each part at its own width, as
// the list of installed programs reads InstallDate.
#include <gtest/gtest.h>

#include <string>

#include "core/uninstall_entry.h"

namespace {

TEST(InstallDate, IsYearMonthAndDayAtTheirWidths) {
    const struct {
        unsigned year, month, day;
        const char *date;
    } cases[] = {
        {2026, 12, 19, "20261219"},
        {2026, 1, 5, "20260105"},   // a month and a day below ten get their zero
        {1999, 10, 31, "19991031"},
        {601, 1, 1, "06010101"},    // the earliest year the system gives, padded
        {30827, 12, 31, "08271231"}, // the latest: a year past 9999 keeps its last four digits
        {2026, 123, 456, "20262356"}, // a part too wide for its place keeps its last digits
    };
    for (const auto &c : cases) {
        char date[9] = "--------";
        formatInstallDate(c.year, c.month, c.day, date);
        EXPECT_EQ(std::string(date), c.date) << c.year << "-" << c.month << "-" << c.day;
    }
}

} // namespace
