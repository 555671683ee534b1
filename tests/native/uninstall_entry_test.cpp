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
        {2026, 12, 19, "20261219"},   {2026, 1, 5, "20260105"}, // a month and a day below ten get their zero
        {1999, 10, 31, "19991031"},   {601, 1, 1, "06010101"},  // the earliest year the system gives, padded
        {30827, 12, 31, "08271231"},  // the latest: a year past 9999 keeps its last four digits
        {2026, 123, 456, "20262356"}, // a part too wide for its place keeps its last digits
    };
    for (const auto &c : cases) {
        char date[9] = "--------";
        formatInstallDate(c.year, c.month, c.day, date);
        EXPECT_EQ(std::string(date), c.date) << c.year << "-" << c.month << "-" << c.day;
    }
}

// The remover's folder: the CRC-32C of the name with ASCII letters in lower
// case, as eight hex digits. The values are pinned: an installed entry
// names its remover by this path, so an ASCII name's folder never changes.
// The installer gives names beyond ASCII with their letters folded to upper
// case first ("ärger.scr" as "ÄRGER.SCR"), which gives the folder of
// "Ärger.scr"; the name as written (4DF1278E) is where installs made before
// that left its remover.
TEST(RemoverFolderName, IsThePinnedChecksumOfTheNameWithAsciiInLowerCase) {
    const struct {
        const char *fileName;
        const char *folder;
    } cases[] = {
        {"Ocean Waves.scr", "B9F08689"},   {"OCEAN WAVES.SCR", "B9F08689"},
        {"ocean waves.scr", "B9F08689"},   {"Night Sky.ss", "72AE82F5"},
        {"Removal Saver.scr", "EE1113D9"}, {"\xC3\x84rger.scr", "A7E60030"},
        {"\xC3\x84RGER.SCR", "A7E60030"},  {"\xC3\xA4rger.scr", "4DF1278E"},
        {"\xC3\x84rger.ss", "F90BE5CB"},   {".scr", "35364189"},
    };
    for (const auto &c : cases) {
        char folder[9] = "--------";
        removerFolderName(c.fileName, folder);
        EXPECT_EQ(std::string(folder), c.folder) << c.fileName;
    }
}

} // namespace
