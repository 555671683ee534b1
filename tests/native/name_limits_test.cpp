// The name limits against the texts the screen saver route composes: a name
// of the limit's length fits both 255-character buffers, one byte more does
// not, composed here with the route's own bounded helpers.
#include <gtest/gtest.h>

#include <string>

#include "core/bounded_text.h"
#include "core/name_limits.h"
#include "core/uninstall_entry.h"

namespace {

// What the route composes for `name` in `windows`: <windows>\<name>.scr and
// the control panel request for it. False when either does not fit.
bool composesFor(const std::string &windows, const std::string &name) {
    char path[256];
    char request[256];
    std::string folder = windows + "\\" + name;
    return copyText(path, folder.c_str()) && appendText(path, SCREEN_SAVER_EXTENSION) &&
           copyText(request, CONTROL_PANEL_REQUEST_PREFIX) && appendText(request, path);
}

TEST(NameLimits, ScreenSaverNamesFitExactlyUpToTheLimit) {
    const std::string folders[] = {"C:\\Windows", "C:\\windows", "D:\\W", "C:\\Windows\\Subfolder\\Deeper",
                                   std::string("C:\\") + std::string(150, 'w')};
    for (const std::string &windows : folders) {
        SCOPED_TRACE(windows);
        std::size_t limit = longestScreenSaverName(windows.size());
        EXPECT_TRUE(composesFor(windows, std::string(limit, 'n')));
        EXPECT_FALSE(composesFor(windows, std::string(limit + 1, 'n')));
    }
}

TEST(NameLimits, AStandardWindowsFolderLeaves212Bytes) {
    EXPECT_EQ(STANDARD_WINDOWS_DIRECTORY_LENGTH, std::string("C:\\Windows").size());
    // 255 - 28 ("desk.cpl,InstallScreenSaver ") - 11 ("C:\Windows\") - 4 (".scr")
    EXPECT_EQ(longestScreenSaverName(STANDARD_WINDOWS_DIRECTORY_LENGTH), 212u);
}

TEST(NameLimits, FoldersTooLongForAnyNameGiveZero) {
    // 255 - 28 - 1 - 4 = 222: the longest folder that still takes an empty name.
    EXPECT_EQ(longestScreenSaverName(222), 0u);
    EXPECT_TRUE(composesFor(std::string(222, 'w'), ""));
    EXPECT_EQ(longestScreenSaverName(223), 0u);
    EXPECT_FALSE(composesFor(std::string(223, 'w'), ""));
    EXPECT_EQ(longestScreenSaverName(static_cast<size_t>(-1)), 0u) << "no wrap-around";
}

TEST(NameLimits, ModuleNamesLeaveRoomForTheFolderAndExtension) {
    const struct {
        size_t folder;
        size_t longest;
    } cases[] = {{0, 252}, {30, 222}, {252, 0}, {253, 0}, {1000, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(longestModuleName(c.folder), c.longest);
        if (c.longest > 0) {
            char path[256];
            std::string folder(c.folder, 'f');
            EXPECT_TRUE(copyText(path, folder.c_str()) && appendText(path, std::string(c.longest, 'n').c_str()) &&
                        appendText(path, ".ss"));
            EXPECT_FALSE(copyText(path, folder.c_str()) && appendText(path, std::string(c.longest + 1, 'n').c_str()) &&
                         appendText(path, ".ss"));
        }
    }
}

} // namespace

namespace {

// Each scope's limit with a standard installation's folders, pinned, and
// what fails one byte past it: the current user's saver path and request
// (its folder <user programs>\Screen Savers\XXXXXXXX), and for everyone
// and for a module the entry's key path (UNINSTALL_KEY_PREFIX, the name,
// the extension), which Wine refuses past UNINSTALL_KEY_PATH_LIMIT.
TEST(NameLimits, EachScopeOfAStandardInstallation) {
    const FolderLengths standard = {STANDARD_WINDOWS_DIRECTORY_LENGTH, STANDARD_PROGRAM_FILES_LENGTH,
                                    STANDARD_USER_PROGRAMS_LENGTH, 3};
    const std::string userFolder =
        "C:\\Users\\" + std::string(20, 'u') + "\\AppData\\Local\\Programs\\Screen Savers\\0123abcd";
    const struct {
        InstallScope scope;
        std::size_t longest;
    } cases[] = {{InstallScope::ScreenSaverForEveryone, 204},
                 {InstallScope::ScreenSaverForUser, 147},
                 {InstallScope::Module, 205}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.longest);
        EXPECT_EQ(longestNameIn(c.scope, standard), c.longest);
    }
    EXPECT_TRUE(composesFor(userFolder, std::string(147, 'n')));
    EXPECT_FALSE(composesFor(userFolder, std::string(148, 'n')));
    EXPECT_EQ(std::string(UNINSTALL_KEY_PREFIX).size() + 204 + 4, UNINSTALL_KEY_PATH_LIMIT);
    EXPECT_EQ(std::string(UNINSTALL_KEY_PREFIX).size() + 205 + 3, UNINSTALL_KEY_PATH_LIMIT);
    // Folders too long for the remover's own paths leave no name at all.
    EXPECT_EQ(longestNameIn(InstallScope::Module, {10, 230, 52, 3}), 0u);
}

} // namespace
