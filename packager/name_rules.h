// The rules a display name must meet, stated once for saverpack: the
// installer's own character check (the core's findNameProblem), the length
// that the kind of package leaves, and no extension that the installer adds
// again. Every refusal names the fix, which differs for a name given with
// --name and one taken from a dropped file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/display_name.h"

namespace packager {

// For a player's folder shorter than this, a module's name gets no warning.
inline constexpr std::size_t TYPICAL_PLAYER_DIRECTORY_LENGTH = 64;

// The longest display name for a package of kind `tag`, in bytes of its
// UTF-8: the name field leaves 238 beside the integrity record, and every
// path, request and entry key the installer composes from it must fit in
// each scope the kind installs in, with a standard installation's folders
// (the core's own rule, longestNameIn), which leaves fewer.
std::size_t nameLimitFor(std::string_view tag);

// Where a name came from: the --name option, or the name of a file given
// alone (dropped onto saverpack), whose fix is to rename that file.
struct NameOrigin {
    std::string file; // empty for --name
};

// The installer's own check of a display name, with the reason as the
// rest of a sentence that follows the quoted name ("has '|' at byte 4:
// ..."). Gives NameProblem::None, and *why empty, for a name the installer
// takes. A NUL inside the name counts as the control character it is.
NameProblem explainNameProblem(std::string_view name, std::string *why);

// Checks a display name (UTF-8, as it is stored) for a package of kind
// `tag`. Returns false with *error, a sentence that ends in the fix, when
// the installer would refuse it, it is too long for the kind, or it would
// install under a doubled extension; *warning is a sentence (or empty)
// about a name that installs, but perhaps not as meant.
bool checkDisplayName(std::string_view tag, std::string_view name, const NameOrigin &origin, std::string *error,
                      std::string *warning);

// An invisible mark that the name rules refuse, as "U+200F (right-to-left
// mark)", so that a maker can find it in a text that shows nothing there.
std::string invisibleMarkText(std::uint32_t c);

// The rules as a paragraph of help text, with the limits of both kinds.
std::string nameRulesText();

} // namespace packager
