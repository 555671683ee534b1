// Text of the user's (a path, a name) shown inside a one-line message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace packager {

// `text` as it can be shown on one line: each well-formed UTF-8 character
// as it is, and each byte that is not part of one, or of a control
// character (C0, DEL, C1), written as \xNN, so that the line shows what was
// there (a name an older saverpack stored in a code page: 'Caf\xE9').
inline std::string shownText(std::string_view text) {
    const std::string copy(text); // decodeUtf8 stops at the NUL after it
    std::string out;
    for (std::size_t at = 0; at < copy.size();) {
        std::size_t start = at;
        std::uint32_t c = decodeUtf8(copy.c_str(), &at);
        bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (c != NOT_UTF8 && !control) {
            out.append(copy, start, at - start);
            continue;
        }
        if (c == NOT_UTF8)
            at = start + 1;
        for (std::size_t i = start; i < at; ++i) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(copy[i]));
            out += escape;
        }
    }
    return out;
}

// shownText in single quotes.
inline std::string inQuotes(std::string_view text) {
    return "'" + shownText(text) + "'";
}

} // namespace packager
