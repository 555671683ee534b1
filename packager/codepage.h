// Text conversion between UTF-8 (what saverpack is given and prints) and a
// Windows ANSI code page (what the installer reads from a package).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace packager {

inline constexpr unsigned DEFAULT_CODE_PAGE = 1252;

// The code pages that Windows uses as a system ANSI code page (874, 932, 936,
// 949, 950, 1250-1258), when this system can convert to and from them.
bool isSupportedCodePage(unsigned codePage);

// Where the first byte that is not part of well-formed UTF-8 is (overlong
// forms, surrogates and code points above U+10FFFF count as ill-formed), or
// npos when the whole text is well-formed.
std::size_t findInvalidUtf8(std::string_view text);

// Converts UTF-8 text into `codePage`, with no best-fit mapping and no
// default character. Returns false, with *error saying which character or
// byte is at fault, for ill-formed UTF-8 or a character the code page cannot
// represent; *converted is unchanged then.
bool utf8ToCodePage(std::string_view utf8, unsigned codePage, std::string *converted,
                    std::string *error);

// Converts text in `codePage` to UTF-8. Returns false when a byte sequence
// has no meaning there; *utf8 is unchanged then.
bool codePageToUtf8(std::string_view text, unsigned codePage, std::string *utf8);

} // namespace packager
