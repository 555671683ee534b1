// The display-name rules: characters, length by kind, extension.
#include "packager/name_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/integrity_record.h"
#include "core/name_limits.h"
#include "core/uninstall_entry.h"
#include "core/utf8.h"
#include "packager/package_format.h"
#include "packager/quoted.h"

namespace packager {

namespace {

// Decides whether a display name suits a kind of package, and words the refusal or warning.
// checkDisplayName leads: explainNameProblem judges the characters and form, then come the length
// limit, the extension and finally the warnings, and the first refusal ends the run. The limit and
// its explanation both start from tightestScope, so the number and the reason in a message belong
// together. No state is kept between calls.
bool endsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size())
        return false;
    std::string_view tail = text.substr(text.size() - ending.size());
    // Only the text's side is lowered, so `ending` must be given in lower case: ".scr" matches
    // "Clock.SCR", but an ending of ".SCR" would match nothing. The cast is needed because bytes
    // of UTF-8 above 0x7F may be negative as char, which tolower does not accept.
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    return true;
}

std::string bytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Any tag other than the screen saver's is treated as a module, here as in tightestScope and
// checkDisplayName; a further kind would need a branch in each.
const char *extensionOf(std::string_view tag) {
    return tag == SCREEN_SAVER_TAG ? ".scr" : ".ss";
}

// "the display name 'X'", and for a dropped file where it came from.
std::string subject(std::string_view name, const NameOrigin &origin) {
    std::string text = "the display name " + inQuotes(name);
    if (!origin.file.empty())
        text += " (the name of the file " + inQuotes(origin.file) + ")";
    return text;
}

// The file's own extension, as it was given (".SCR" stays ".SCR").
std::string fileExtension(const NameOrigin &origin) {
    // The last dot counts, so "Clock.scr.SCR" gives ".SCR"; a name without a dot gives an empty
    // extension.
    std::size_t dot = origin.file.find_last_of('.');
    return dot == std::string::npos ? "" : origin.file.substr(dot);
}

} // namespace

std::string invisibleMarkText(std::uint32_t c) {
    static const struct {
        std::uint32_t code;
        const char *name;
    } NAMES[] = {
        {0x00AD, "soft hyphen"},
        {0x061C, "Arabic letter mark"},
        {0x180E, "Mongolian vowel separator"},
        {0x200B, "zero width space"},
        {0x200E, "left-to-right mark"},
        {0x200F, "right-to-left mark"},
        {0x202A, "left-to-right embedding"},
        {0x202B, "right-to-left embedding"},
        {0x202C, "pop directional formatting"},
        {0x202D, "left-to-right override"},
        {0x202E, "right-to-left override"},
        {0x2060, "word joiner"},
        {0x2061, "function application"},
        {0x2062, "invisible times"},
        {0x2063, "invisible separator"},
        {0x2064, "invisible plus"},
        {0x2066, "left-to-right isolate"},
        {0x2067, "right-to-left isolate"},
        {0x2068, "first strong isolate"},
        {0x2069, "pop directional isolate"},
        {0xFEFF, "zero width no-break space"},
    };
    char code[16];
    // At least four digits, padded with zeros: 0xAD becomes "U+00AD". Even a full 32-bit value
    // takes only 11 of the 16 bytes with its end.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    for (const auto &known : NAMES)
        if (known.code == c)
            return std::string(code) + " (" + known.name + ")";
    // The table only supplies names and does not decide what is invisible. A mark that it lacks,
    // such as U+206A, still gets its code and this general description.
    return std::string(code) + " (an invisible format character)";
}

namespace {

// The folders saverpack must assume; the player's is the shortest it can
// be, a drive's root, since anything longer only gets a warning.
constexpr FolderLengths STANDARD_FOLDERS = {STANDARD_WINDOWS_DIRECTORY_LENGTH, STANDARD_PROGRAM_FILES_LENGTH,
                                            STANDARD_USER_PROGRAMS_LENGTH, sizeof "C:\\" - 1};

// The scope of a package of kind `tag` that leaves its name the fewest
// bytes: a screen saver installs for everyone or for the current user, as
// the computer it runs on decides.
InstallScope tightestScope(std::string_view tag) {
    if (tag != SCREEN_SAVER_TAG)
        return InstallScope::Module;
    // The scope is not known when the package is made, so the name has to fit both and the smaller
    // limit wins. On a tie the limit is the same either way, and the reason given is the one for
    // everyone.
    return longestNameIn(InstallScope::ScreenSaverForUser, STANDARD_FOLDERS) <
                   longestNameIn(InstallScope::ScreenSaverForEveryone, STANDARD_FOLDERS)
               ? InstallScope::ScreenSaverForUser
               : InstallScope::ScreenSaverForEveryone;
}

// Why a name longer than the scope's limit does not install there.
std::string scopeLimitReason(InstallScope scope) {
    // Each text is a clause that checkDisplayName puts in the middle of its sentence, after the
    // number and before the fix, so it starts with "so that" and has no full stop.
    switch (scope) {
    case InstallScope::ScreenSaverForUser:
        return "so that it installs for the current user too: C:\\Users\\<user>\\AppData\\Local\\Programs\\Screen "
               "Savers\\XXXXXXXX\\<name>.scr and the control panel request for it must fit the installer's 255 "
               "bytes for a user name of up to " +
               std::to_string(ASSUMED_USER_NAME_LENGTH) + " characters";
    case InstallScope::ScreenSaverForEveryone:
        return "so that C:\\Windows\\<name>.scr, the control panel request for it and the key of its entry in the "
               "list of installed programs fit";
    case InstallScope::Module:
        break;
    }
    return "so that the key of its entry in the list of installed programs (" + std::string(UNINSTALL_KEY_PREFIX) +
           "<name>.ss) fits the " + std::to_string(UNINSTALL_KEY_PATH_LIMIT) + " characters the registry takes";
}

} // namespace

std::size_t nameLimitFor(std::string_view tag) {
    // Two separate bounds apply: the room for the name beside the integrity record, and the room
    // in the paths and keys of the tightest scope. checkDisplayName compares the result with the
    // first to learn which one held.
    return std::min(RECORDED_NAME_LIMIT, longestNameIn(tightestScope(tag), STANDARD_FOLDERS));
}

NameProblem explainNameProblem(std::string_view name, std::string *why) {
    // A string_view need not end in a NUL, and findNameProblem and decodeUtf8 are given C strings,
    // so the name is copied first.
    const std::string text(name);
    // A NUL inside the name has to be found before the C string is examined, where it would pass
    // for the end: "ab" NUL "cd" would be judged as "ab". It is reported as a control character at
    // its own position.
    std::size_t at = text.find('\0');
    NameProblem problem =
        at != std::string::npos ? NameProblem::Control : findNameProblem(text.c_str(), text.size() + 1, &at);
    const std::string where = " at byte " + std::to_string(at);
    char code[16];
    switch (problem) {
    case NameProblem::None:
        why->clear();
        return problem;
    case NameProblem::NoEnd: // not with the NUL that c_str() gives
        *why = "has no end";
        return problem;
    case NameProblem::NotUtf8:
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(text[at]));
        *why = "is not valid UTF-8: byte " + std::to_string(at) + " (" + code +
               ") begins no well-formed character (names are stored in UTF-8, so give it in UTF-8)";
        return problem;
    case NameProblem::Control:
    case NameProblem::InvisibleMark: {
        // Decoding gets a copy of the position, so `at` stays on the first byte of the character.
        std::size_t next = at;
        std::uint32_t c = decodeUtf8(text.c_str(), &next);
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        if (problem == NameProblem::Control)
            *why = "has a control character, " + std::string(code) + "," + where + ": a file name cannot hold one";
        else
            *why = "has an invisible mark, " + invisibleMarkText(c) + "," + where +
                   ", which would make the name show otherwise than its characters read";
        return problem;
    }
    case NameProblem::Forbidden:
        *why = "has '" + text.substr(at, 1) + "'" + where + ": a file name cannot hold any of < > : \" / \\ | ? *";
        return problem;
    case NameProblem::OnlyDots:
        *why = "is only dots, which Windows takes for a folder (this one or its parent), not a file name";
        return problem;
    case NameProblem::DeviceName: {
        // Takes what precedes the first dot and drops its trailing spaces, so that the message
        // names the device itself: "con .txt" gives "con ", then "con", reported as a device name
        // with an extension. For "NUL" there is no dot, the stem is the whole text, and the
        // message says just "a device name".
        std::string stem = text.substr(0, text.find('.'));
        stem.erase(stem.find_last_not_of(' ') + 1);
        *why = "is " +
               (stem.size() == text.size() ? "a device name"
                                           : "the device name " + inQuotes(stem) + " with an extension") +
               ": Windows reserves the device names in every folder, with or without an extension (CON, PRN, AUX, "
               "NUL, COM0-9, LPT0-9, and COM or LPT followed by a superscript 1, 2 or 3)";
        return problem;
    }
    }
    return problem;
}

bool checkDisplayName(std::string_view tag, std::string_view name, const NameOrigin &origin, std::string *error,
                      std::string *warning) {
    // Cleared before any check, so that a warning left from an earlier call cannot be taken for
    // this name's. *error is written only on refusal; a return of true with a warning means that
    // the name can be used.
    warning->clear();
    const bool dropped = !origin.file.empty();
    std::string why;
    NameProblem problem = explainNameProblem(name, &why);
    // Handled apart from the other problems because a mark that shows nothing needs its own
    // advice: a typed name is told to leave it out, where the other refusals give a typed name no
    // fix.
    if (problem == NameProblem::InvisibleMark) {
        *error = subject(name, origin) + " " + why + (dropped ? ": rename the file without it" : ": leave it out");
        return false;
    }
    if (problem != NameProblem::None) {
        *error = subject(name, origin) + " " + why + (dropped ? "; rename the file" : "");
        return false;
    }
    // The limit of the kind asked for, so that one refusal gives the number
    // that holds.
    std::size_t limit = nameLimitFor(tag);
    // Counts bytes of UTF-8, not characters: a name of 10 letters that take two bytes each counts
    // as 20.
    if (name.size() > limit) {
        std::string fix = dropped ? "rename the file to a shorter name" : "shorten the name";
        // Tells which of nameLimitFor's two bounds was the smaller, so that the message gives the
        // matching reason. When both are equal, the integrity record is named.
        bool recordLimits = limit == RECORDED_NAME_LIMIT;
        *error = (dropped ? subject(name, origin) + " is " : std::string("the display name is ")) + bytes(name.size()) +
                 " long in UTF-8; " +
                 (recordLimits ? "at most " + std::to_string(limit) + " fit beside the payload's integrity record: "
                               : std::string(tag == SCREEN_SAVER_TAG ? "a screen saver's" : "a player module's") +
                                     " name may have at most " + std::to_string(limit) + ", " +
                                     scopeLimitReason(tightestScope(tag)) + ": ") +
                 fix;
        return false;
    }
    // Both extensions are refused for both kinds, since the installer would add its own after
    // either: a screen saver named "Clock.ss" would become "Clock.ss.scr".
    for (std::string_view extension : {std::string_view(".scr"), std::string_view(".ss")}) {
        if (!endsWithNoCase(name, extension))
            continue;
        // The suggestion drops one extension from the name but keeps the file's own. A file
        // "Clock.scr.SCR" that gave the name "Clock.scr" leads to "Clock" here, and the advice is
        // to rename it to "Clock.SCR".
        std::string_view bare = name.substr(0, name.size() - extension.size());
        *error = subject(name, origin) + " ends in " + inQuotes(name.substr(bare.size())) +
                 ", but the installer adds \"" + extensionOf(tag) + "\" itself; " +
                 (dropped ? "rename the file to " + inQuotes(std::string(bare) + fileExtension(origin))
                          : "use --name " + inQuotes(bare));
        return false;
    }
    // An empty name is allowed with a warning. Returning here also keeps the module warning below
    // from replacing this one.
    if (name.empty()) {
        *warning = std::string("the display name is empty, so the package installs a file named '") + extensionOf(tag) +
                   "' and shows no name in its dialog: give one with --name";
        return true;
    }
    if (tag != SCREEN_SAVER_TAG) {
        // The player's folder is only known on the computer that installs.
        std::size_t folderRoom = COMPOSED_TEXT_LIMIT - std::min(COMPOSED_TEXT_LIMIT, name.size() + 3);
        // The room is what the limit leaves after the name and the 3 bytes of ".ss": out of 255, a
        // name of 52 bytes leaves 200 for the folder. The min above stops the subtraction at 0
        // where it would otherwise wrap to a huge room and hide the warning. It stays a warning
        // because a short enough folder still works.
        if (folderRoom < TYPICAL_PLAYER_DIRECTORY_LENGTH)
            *warning = "the display name is " + bytes(name.size()) + " long, so the module's path <folder>" +
                       "<name>.ss fits the installer's 255 bytes only where the player's folder takes at most " +
                       bytes(folderRoom) +
                       " in UTF-8; elsewhere the installer refuses the package. "
                       "A shorter name is safer";
    }
    return true;
}

std::string nameRulesText() {
    // The two limits are computed, but the lists of characters and device names are plain text
    // here and in explainNameProblem's messages, so a change to the rules that findNameProblem
    // applies has to be carried into both by hand.
    return "The display name is stored as UTF-8, exactly as given, and must be a plain file name: at most " +
           std::to_string(nameLimitFor(MODULE_TAG)) + " bytes (a screen saver's at most " +
           std::to_string(nameLimitFor(SCREEN_SAVER_TAG)) +
           "), well-formed UTF-8, no control characters, no invisible marks (the direction marks and controls "
           "U+061C, U+200E-200F, U+202A-202E and U+2066-2069, and U+00AD, U+180E, U+200B, U+2060-2065, "
           "U+206A-206F and U+FEFF, which show nothing; the joiners U+200C and U+200D are allowed), "
           "none of < > : \" / \\ | ? *, not only dots, and not a device name (CON, PRN, AUX, NUL, COM0-9, "
           "LPT0-9, and COM or LPT followed by a superscript 1, 2 or 3), with or without an extension; without "
           "the .scr or .ss that the installer adds.";
}

} // namespace packager
