// Text of the user's (a path, a name) shown inside a one-line message.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace packager {

// `text` in single quotes, with control characters written as \xNN so that
// a message stays on one line and shows what was there.
inline std::string inQuotes(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "'";
}

} // namespace packager
