// The checks that depend on what a package installs: a screen saver goes
// into the Windows folder as <name>.scr and must be a Windows program; a
// module goes into the player's folder as <name>.ss.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "packager/package_format.h"

namespace packager {

// For a player's folder shorter than this, a module's name gets no warning.
inline constexpr std::size_t TYPICAL_PLAYER_DIRECTORY_LENGTH = 64;

// The longest screen saver name, in bytes of its UTF-8, whose path and
// control panel request fit the installer's buffers in a standard
// C:\Windows (the core's own rule).
std::size_t screenSaverNameLimit();

// Checks a display name (UTF-8, as it is stored) for a package of kind
// `tag`. Returns false with *error, a sentence that names the fix, when the
// installer would refuse it or install it under a doubled extension;
// *warning is a sentence (or empty) about a name that may not fit where it
// goes. Lengths are in bytes, as the installer's buffers count them.
bool checkNameForKind(std::string_view tag, std::string_view name, std::string *error, std::string *warning);

// Why `head` (the start of a file, 64 KiB or all of a smaller one) is not a
// Windows program, as the rest of a sentence ("it does not begin with
// ..."); empty when it has the MZ header and the PE signature where that
// header points.
std::string windowsProgramProblem(const Bytes &head);

} // namespace packager
