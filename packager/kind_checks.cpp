// Checks of the name and payload that depend on the package's kind.
#include "packager/kind_checks.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/name_limits.h"
#include "packager/quoted.h"

namespace packager {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size())
        return false;
    std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    return true;
}

std::string bytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

} // namespace

std::size_t screenSaverNameLimit() {
    return longestScreenSaverName(STANDARD_WINDOWS_DIRECTORY_LENGTH);
}

bool checkNameForKind(std::string_view tag, std::string_view name, std::string *error, std::string *warning) {
    warning->clear();
    for (std::string_view extension : {std::string_view(".scr"), std::string_view(".ss")}) {
        if (!endsWithNoCase(name, extension))
            continue;
        std::string_view bare = name.substr(0, name.size() - extension.size());
        *error = "the display name " + inQuotes(name) + " ends in " + inQuotes(name.substr(bare.size())) +
                 ", but the installer adds " + (tag == SCREEN_SAVER_TAG ? "\".scr\"" : "\".ss\"") +
                 " itself; use --name " + inQuotes(bare);
        return false;
    }
    if (tag == SCREEN_SAVER_TAG) {
        std::size_t limit = screenSaverNameLimit();
        if (name.size() > limit) {
            *error = "the display name is " + bytes(name.size()) + " long in UTF-8; a screen saver's name may have "
                     "at most " + std::to_string(limit) + ", so that C:\\Windows\\<name>.scr and the control panel "
                     "request for it fit the installer's 255 bytes: shorten the name";
            return false;
        }
        return true;
    }
    // The player's folder is only known on the computer that installs.
    std::size_t folderRoom = COMPOSED_TEXT_LIMIT - std::min(COMPOSED_TEXT_LIMIT, name.size() + 3);
    if (folderRoom < TYPICAL_PLAYER_DIRECTORY_LENGTH)
        *warning = "the display name is " + bytes(name.size()) + " long, so the module's path <folder>" +
                   "<name>.ss fits the installer's 255 bytes only where the player's folder takes at most " +
                   bytes(folderRoom) + " in UTF-8; elsewhere the installer refuses the package. "
                   "A shorter name is safer";
    return true;
}

std::string windowsProgramProblem(const Bytes &head) {
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z')
        return "it does not begin with an \"MZ\" header";
    std::size_t peAt = std::size_t(head[60]) | std::size_t(head[61]) << 8 | std::size_t(head[62]) << 16 |
                       std::size_t(head[63]) << 24;
    if (peAt > head.size() || head.size() - peAt < 4)
        return "the PE header offset at byte 60 (" + std::to_string(peAt) + ") lies outside the file's start";
    if (std::memcmp(head.data() + peAt, "PE\0\0", 4) != 0)
        return "there is no \"PE\" signature where byte 60 points";
    return "";
}

} // namespace packager
