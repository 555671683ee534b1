// Fuzzes the display name check against a reference of its own, written
// from the rules rather than from the check: the well-formed byte sequences
// of the Unicode standard (its table of them), and the device names spelt
// out one by one. Any difference in the verdict, or in where the fault
// lies, is a crash. The buffer is exactly `limit` bytes on the heap, so
// that AddressSanitizer sees any read past it.
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "core/display_name.h"

namespace {

// The length of the well-formed sequence at text[at], or 0. Each row: the
// allowed range of the first byte, then of each following one.
size_t wellFormedLength(const std::string &text, size_t at) {
    struct Row {
        unsigned char low[4], high[4];
        size_t length;
    };
    static const Row rows[] = {
        {{0x00}, {0x7F}, 1},
        {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
        {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
        {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
        {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
        {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
        {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
        {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
        {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
    };
    for (const Row &row : rows) {
        if (text.size() - at < row.length)
            continue;
        bool fits = true;
        for (size_t i = 0; i < row.length && fits; ++i) {
            auto byte = static_cast<unsigned char>(text[at + i]);
            fits = byte >= row.low[i] && byte <= row.high[i];
        }
        if (fits)
            return row.length;
    }
    return 0;
}

std::set<std::string> deviceNames() {
    std::set<std::string> names{"CON", "PRN", "AUX", "NUL"};
    for (const char *stem : {"COM", "LPT"}) {
        for (char digit = '0'; digit <= '9'; ++digit)
            names.insert(std::string(stem) + digit);
        for (const char *superscript : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
            names.insert(std::string(stem) + superscript);
    }
    return names;
}

// The invisible marks as their UTF-8 bytes: U+00AD, U+061C, U+180E,
// U+200B, U+200E, U+200F, U+202A-202E, U+2060-206F and U+FEFF.
std::set<std::string> invisibleMarks() {
    std::set<std::string> marks{"\xC2\xAD",     "\xD8\x9C",     "\xE1\xA0\x8E", "\xE2\x80\x8B",
                                "\xE2\x80\x8E", "\xE2\x80\x8F", "\xEF\xBB\xBF"};
    for (int last = 0xAA; last <= 0xAE; ++last)
        marks.insert(std::string("\xE2\x80") + static_cast<char>(last));
    for (int last = 0xA0; last <= 0xAF; ++last)
        marks.insert(std::string("\xE2\x81") + static_cast<char>(last));
    return marks;
}

// The verdict of the rules, and where the first refused character begins.
NameProblem reference(const std::string &name, size_t *at) {
    *at = 0;
    for (size_t i = 0; i < name.size();) {
        size_t length = wellFormedLength(name, i);
        *at = i;
        if (length == 0)
            return NameProblem::NotUtf8;
        auto first = static_cast<unsigned char>(name[i]);
        auto second = length > 1 ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (first < 0x20 || first == 0x7F || (first == 0xC2 && second <= 0x9F))
            return NameProblem::Control;
        static const std::set<std::string> marks = invisibleMarks();
        if (marks.count(name.substr(i, length)))
            return NameProblem::InvisibleMark;
        if (length == 1 && std::string("<>:\"/\\|?*").find(name[i]) != std::string::npos)
            return NameProblem::Forbidden;
        i += length;
    }
    *at = 0;
    if (!name.empty() && name.find_first_not_of('.') == std::string::npos)
        return NameProblem::OnlyDots;
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char &c : stem)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    static const std::set<std::string> devices = deviceNames();
    return devices.count(stem) ? NameProblem::DeviceName : NameProblem::None;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the limit, the rest is the buffer's text, cut or
    // padded with NULs to the limit.
    size_t limit = data[0] % 64 == 0 ? size : data[0] % 64;
    std::vector<char> buffer(limit, '\0');
    for (size_t i = 0; i + 1 < size && i < limit; ++i)
        buffer[i] = static_cast<char>(data[i + 1]);
    size_t length = 0;
    while (length < limit && buffer[length] != '\0')
        ++length;

    size_t at = 12345;
    NameProblem found = findNameProblem(buffer.data(), limit, &at);
    if (isSafeDisplayName(buffer.data(), limit) != (found == NameProblem::None))
        __builtin_trap();
    if (length == limit) {
        if (found != NameProblem::NoEnd || at != 0)
            __builtin_trap();
        return 0;
    }
    size_t expectedAt;
    NameProblem expected = reference(std::string(buffer.data(), length), &expectedAt);
    if (found != expected || at != expectedAt)
        __builtin_trap();
    return 0;
}
