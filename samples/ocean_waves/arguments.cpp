// Reading a screen saver's command line: "/s", "/c[:hwnd]", "/p <hwnd>" and
// their relatives, in any letter case and with '-' for '/'.
#include "arguments.h"

namespace {

struct Token {
    const char *begin;
    const char *end;
    bool empty() const { return begin == end; }
};

// Quotes separate like spaces: "/p" "1234" means the same as /p 1234.
bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"';
}

// Returns the token at or after text; an empty one at the end of the text.
Token nextToken(const char *text) {
    while (*text != '\0' && isSeparator(*text))
        ++text;
    const char *end = text;
    while (*end != '\0' && !isSeparator(*end))
        ++end;
    return {text, end};
}

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns the value of a hex digit, or -1.
int hexDigit(char c) {
    if (isDigit(c))
        return c - '0';
    c = lowerCase(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads a window handle: decimal as Windows writes it, "0x" hex, or a
// negative decimal (a 32-bit handle printed with %d), sign-extended as
// Windows extends handles. False if the text is anything else or too big;
// out is unchanged then.
bool readHandle(Token text, std::uintptr_t &out) {
    bool negative = false;
    unsigned base = 10;
    if (text.end - text.begin > 2 && text.begin[0] == '0' && lowerCase(text.begin[1]) == 'x') {
        base = 16;
        text.begin += 2;
    } else if (text.end - text.begin > 1 && text.begin[0] == '-') {
        negative = true;
        ++text.begin;
    }
    if (text.empty())
        return false;

    const std::uint64_t limit = negative ? 0x80000000u : UINTPTR_MAX;
    std::uint64_t value = 0;
    for (const char *p = text.begin; p != text.end; ++p) {
        const int digit = base == 16 ? hexDigit(*p) : (isDigit(*p) ? *p - '0' : -1);
        if (digit < 0 || value > (limit - digit) / base)
            return false;
        value = value * base + digit;
    }
    out =
        negative ? static_cast<std::uintptr_t>(-static_cast<std::int64_t>(value)) : static_cast<std::uintptr_t>(value);
    return true;
}

struct Switch {
    char letter; // lower case; '\0' if the token is not a switch
    Token value; // what follows a ':' or the letter directly; empty for none
};

// "/s", "-S", "/c:1234", "/p1234" are switches; "/scr", "-", "xxx" are not.
Switch readSwitch(Token token) {
    const Switch none = {'\0', {token.end, token.end}};
    if (token.end - token.begin < 2 || (token.begin[0] != '/' && token.begin[0] != '-'))
        return none;
    const char letter = lowerCase(token.begin[1]);
    Token rest = {token.begin + 2, token.end};
    if (!rest.empty() && rest.begin[0] == ':')
        ++rest.begin;
    else if (!rest.empty() && !isDigit(rest.begin[0]))
        return none;
    return {letter, rest};
}

// The window of "/p" or "/c": written after the switch, or else the next token.
std::uintptr_t switchWindow(const Switch &found, const char *afterSwitch) {
    std::uintptr_t window = 0;
    if (!found.value.empty())
        readHandle(found.value, window);
    else
        readHandle(nextToken(afterSwitch), window);
    return window;
}

} // namespace

SaverArguments parseSaverArguments(const char *arguments) {
    if (arguments == nullptr || nextToken(arguments).empty())
        return {SaverMode::Configure, 0};

    for (Token token = nextToken(arguments); !token.empty(); token = nextToken(token.end)) {
        const Switch found = readSwitch(token);
        switch (found.letter) {
        case 's':
            return {SaverMode::FullScreen, 0};
        case 'c':
            return {SaverMode::Configure, switchWindow(found, token.end)};
        case 'p': {
            const std::uintptr_t parent = switchWindow(found, token.end);
            return {parent != 0 ? SaverMode::Preview : SaverMode::Nothing, parent};
        }
        case 'a':
            return {SaverMode::Nothing, 0};
        default:
            break; // not a switch of ours: a piece of the own path, or junk
        }
    }
    return {SaverMode::FullScreen, 0};
}
