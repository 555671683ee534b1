// Text conversion between UTF-8 and the Windows ANSI code pages: iconv on
// POSIX systems, the system's own conversion on Windows.
#include "packager/codepage.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace packager {

namespace {

// Decodes the UTF-8 sequence at text[*pos] and steps past it. Returns false,
// leaving *pos, when it is ill-formed.
bool decodeUtf8(std::string_view text, std::size_t *pos, char32_t *codePoint) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t at = *pos;
    unsigned char lead = byte(at);
    int length;
    char32_t value;
    char32_t smallest;
    if (lead < 0x80) {
        *codePoint = lead;
        *pos = at + 1;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return false;
    }
    if (text.size() - at < static_cast<std::size_t>(length))
        return false;
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return false;
        value = value << 6 | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *codePoint = value;
    *pos = at + length;
    return true;
}

enum class Direction { FromUtf8, ToUtf8 };

#ifdef _WIN32

bool toWide(std::string_view text, UINT codePage, std::wstring *wide) {
    if (text.empty()) {
        wide->clear();
        return true;
    }
    int size = static_cast<int>(text.size());
    int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (count <= 0)
        return false;
    wide->assign(static_cast<std::size_t>(count), L'\0');
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide->data(),
                               count) == count;
}

bool fromWide(const std::wstring &wide, UINT codePage, std::string *text) {
    if (wide.empty()) {
        text->clear();
        return true;
    }
    // UTF-8 takes neither flag nor default-character report; the ANSI code
    // pages take both, so that nothing is quietly replaced.
    bool utf8 = codePage == CP_UTF8;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *usedDefaultReport = utf8 ? nullptr : &usedDefault;
    int size = static_cast<int>(wide.size());
    int count = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr,
                                    usedDefaultReport);
    if (count <= 0 || usedDefault)
        return false;
    text->assign(static_cast<std::size_t>(count), '\0');
    return WideCharToMultiByte(codePage, flags, wide.data(), size, text->data(), count, nullptr,
                               usedDefaultReport) == count &&
           !usedDefault;
}

bool convert(std::string_view text, unsigned codePage, Direction direction, std::string *out) {
    std::wstring wide;
    if (direction == Direction::FromUtf8)
        return toWide(text, CP_UTF8, &wide) && fromWide(wide, codePage, out);
    return toWide(text, codePage, &wide) && fromWide(wide, CP_UTF8, out);
}

bool codePageAvailable(unsigned codePage) {
    return IsValidCodePage(codePage) != 0;
}

#else

std::string iconvName(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

// iconv without //TRANSLIT or //IGNORE: a character that the target cannot
// represent is an error (EILSEQ), never a replacement.
bool convert(std::string_view text, unsigned codePage, Direction direction, std::string *out) {
    std::string from = direction == Direction::FromUtf8 ? "UTF-8" : iconvName(codePage);
    std::string to = direction == Direction::FromUtf8 ? iconvName(codePage) : "UTF-8";
    iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input(text);
    std::string result;
    char *in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    bool ok = true;
    // The second round (null input) ends the output in its initial shift
    // state, which matters only for stateful encodings.
    for (bool flushing = false;;) {
        char *outAt = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t done = flushing ? iconv(converter, nullptr, nullptr, &outAt, &outLeft)
                                    : iconv(converter, &in, &inLeft, &outAt, &outLeft);
        result.append(buffer, static_cast<std::size_t>(outAt - buffer));
        if (done != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(converter);
    if (ok)
        *out = std::move(result);
    return ok;
}

bool codePageAvailable(unsigned codePage) {
    iconv_t there = iconv_open(iconvName(codePage).c_str(), "UTF-8");
    iconv_t back = iconv_open("UTF-8", iconvName(codePage).c_str());
    bool available = there != reinterpret_cast<iconv_t>(-1) && back != reinterpret_cast<iconv_t>(-1);
    if (there != reinterpret_cast<iconv_t>(-1))
        iconv_close(there);
    if (back != reinterpret_cast<iconv_t>(-1))
        iconv_close(back);
    return available;
}

#endif

std::string codePointName(char32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

} // namespace

bool isSupportedCodePage(unsigned codePage) {
    bool ansi = codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
                codePage == 950 || (codePage >= 1250 && codePage <= 1258);
    return ansi && codePageAvailable(codePage);
}

std::size_t findInvalidUtf8(std::string_view text) {
    std::size_t pos = 0;
    char32_t codePoint;
    while (pos < text.size())
        if (!decodeUtf8(text, &pos, &codePoint))
            return pos;
    return std::string_view::npos;
}

bool utf8ToCodePage(std::string_view utf8, unsigned codePage, std::string *converted,
                    std::string *error) {
    std::size_t invalid = findInvalidUtf8(utf8);
    if (invalid != std::string_view::npos) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[invalid]));
        *error = "is not valid UTF-8 (byte " + std::string(byte) + " at position " +
                 std::to_string(invalid) + ")";
        return false;
    }
    if (convert(utf8, codePage, Direction::FromUtf8, converted))
        return true;
    // Find the culprit one character at a time: the ANSI code pages are
    // stateless, so a text converts exactly when each character does.
    std::string ignored;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t start = pos;
        char32_t codePoint = 0;
        decodeUtf8(utf8, &pos, &codePoint);
        std::string_view character = utf8.substr(start, pos - start);
        if (!convert(character, codePage, Direction::FromUtf8, &ignored)) {
            *error = "has a character that code page " + std::to_string(codePage) +
                     " cannot represent: '" + std::string(character) + "' (" +
                     codePointName(codePoint) + ")";
            return false;
        }
    }
    *error = "cannot be converted to code page " + std::to_string(codePage);
    return false;
}

bool codePageToUtf8(std::string_view text, unsigned codePage, std::string *utf8) {
    return convert(text, codePage, Direction::ToUtf8, utf8);
}

} // namespace packager
