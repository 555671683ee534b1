// The built installer.exe carries its resources exactly as designed: the
// dialogs "INSTALL" and "ERR" field by field, icon group 115 with its three
// images as the program's only icon, and the one manifest (the user's rights,
// visual style, DPI awareness, UTF-8). The expectations are written down from the dialogs
// as designed, not read from the resource script.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

const WORD US_ENGLISH = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); // 1033
const WORD ICON_GROUP = 115;
const WORD BUTTON_ATOM = 0x0080;
const WORD STATIC_ATOM = 0x0082;
const DWORD ID_NONE = 0xFFFFFFFF; // -1 as the template stores it

// Every control's style holds these; each control below gives the rest.
const DWORD CHILD = WS_CHILD | WS_VISIBLE;
const DWORD DIALOG_STYLE = WS_POPUP | DS_MODALFRAME | DS_CENTER | DS_SETFONT;

struct ExpectedControl {
    DWORD id;
    WORD classAtom; // BUTTON_ATOM or STATIC_ATOM
    DWORD style;
    DWORD exStyle;
    const char *text; // nullptr: the icon group 115 (SS_ICON)
    short x, y, cx, cy;
};

struct ExpectedDialog {
    const char *name;
    short cx, cy;
    std::vector<ExpectedControl> controls;
};

const char ERR_TEXT_7[] =
    "    This screensaver is a y7Player module!\n"
    " In order to view it you need to have y7Player installed on your system. The player is "
    "free for download and you don't need to be registered in order to use it.";

const ExpectedDialog INSTALL_DIALOG = {
    "INSTALL",
    175,
    100,
    {
        {1, BUTTON_ATOM, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, WS_EX_TRANSPARENT, "&Install", 112, 78, 50, 14},
        {2, BUTTON_ATOM, CHILD | BS_PUSHBUTTON | WS_TABSTOP, WS_EX_TRANSPARENT, "&Exit", 13, 78, 50, 14},
        {ID_NONE, STATIC_ATOM, CHILD | SS_CENTER | SS_CENTERIMAGE | WS_GROUP, WS_EX_DLGMODALFRAME,
         "y7 Screen Saver Installation", 0, 0, 175, 24},
        {ID_NONE, STATIC_ATOM, CHILD | SS_CENTER | SS_CENTERIMAGE | WS_GROUP, 0, "This program will install", 44, 38,
         90, 9},
        {1018, STATIC_ATOM, CHILD | SS_CENTER | SS_CENTERIMAGE | WS_GROUP, 0, "[NAME]", 14, 48, 146, 9},
        {ID_NONE, STATIC_ATOM, CHILD | SS_CENTER | SS_CENTERIMAGE | WS_GROUP, 0, "Screen Saver on your computer.", 28,
         58, 119, 9},
        {ID_NONE, STATIC_ATOM, CHILD | SS_ICON, 0, nullptr, 4, 2, 20, 20},
        {ID_NONE, STATIC_ATOM, CHILD | SS_ETCHEDFRAME, WS_EX_DLGMODALFRAME, "", 0, 24, 175, 76},
    }};

const ExpectedDialog ERR_DIALOG = {
    "ERR",
    175,
    131,
    {
        {1, BUTTON_ATOM, CHILD | BS_PUSHBUTTON | WS_TABSTOP, WS_EX_TRANSPARENT, "&Download y7Player", 91, 111, 74, 14},
        {2, BUTTON_ATOM, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, WS_EX_TRANSPARENT, "&Later", 9, 111, 74, 14},
        {ID_NONE, STATIC_ATOM, CHILD | SS_CENTER | SS_CENTERIMAGE | WS_GROUP, WS_EX_DLGMODALFRAME,
         "Installation faild !", 0, 0, 175, 24},
        {ID_NONE, STATIC_ATOM, CHILD | SS_ICON, 0, nullptr, 4, 2, 20, 20},
        {ID_NONE, STATIC_ATOM, CHILD | SS_ETCHEDFRAME, WS_EX_DLGMODALFRAME, "", 0, 24, 175, 107},
        {ID_NONE, STATIC_ATOM, CHILD | SS_CENTER | WS_GROUP, 0,
         "y7Player has not been detected on your system! The installation will not continue!", 10, 36, 155, 17},
        {ID_NONE, STATIC_ATOM, CHILD | SS_LEFT | WS_GROUP, 0, ERR_TEXT_7, 10, 59, 155, 43},
    }};

uint32_t bigEndian32(const unsigned char *bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// PNG's CRC-32 (the zlib one), bit by bit: slow and plainly right.
uint32_t crc32(const unsigned char *bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

struct ExpectedIcon {
    BYTE width, height, colourCount;
    WORD bitCount;
};

// 48, 32, 16 at 256 colours (count 0 in the directory), then 16, 32, 48 at 16.
const ExpectedIcon ICON_IMAGES[] = {
    {48, 48, 0, 8},
    {32, 32, 0, 8},
    {16, 16, 0, 8},
};

// The template's UTF-16 texts as plain strings (every expected text is ASCII).
std::string narrow(const std::u16string &text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A name-or-ordinal field: nothing, an ordinal, or a text.
struct NameOrOrdinal {
    enum { NONE, ORDINAL, TEXT } kind = NONE;
    WORD ordinal = 0;
    std::string text;
};

// Reads the little-endian fields of a resource, failing the test (and
// reading zeros from then on) when a field would run past its end.
class Reader {
public:
    Reader(const unsigned char *bytes, size_t size) : bytes(bytes), size(size) {}

    template <typename T> T read() {
        T value{};
        if (offset + sizeof value > size) {
            ADD_FAILURE() << "resource ends at byte " << size << " inside a field at " << offset;
            offset = size;
            return value;
        }
        std::memcpy(&value, bytes + offset, sizeof value);
        offset += sizeof value;
        return value;
    }
    std::u16string readText() {
        std::u16string text;
        for (char16_t c; offset < size && (c = read<char16_t>()) != 0;)
            text += c;
        return text;
    }
    NameOrOrdinal readNameOrOrdinal() {
        NameOrOrdinal field;
        WORD first = read<WORD>();
        if (first == 0x0000)
            return field;
        if (first == 0xFFFF) {
            field.kind = NameOrOrdinal::ORDINAL;
            field.ordinal = read<WORD>();
            return field;
        }
        offset -= sizeof first;
        field.kind = NameOrOrdinal::TEXT;
        field.text = narrow(readText());
        return field;
    }
    // The end of the resource counts as aligned: its last item need not be padded.
    void alignToDword() { offset = std::min((offset + 3) & ~size_t(3), size); }
    size_t remaining() const { return size - offset; }
    bool restIsZero() const {
        for (size_t i = offset; i < size; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }

private:
    const unsigned char *bytes;
    size_t size;
    size_t offset = 0;
};

// Styles read best in hexadecimal.
std::string hex(DWORD value) {
    char text[11];
    snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

std::string lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class InstallerResources : public testing::Test {
protected:
    static void SetUpTestSuite() {
        module = LoadLibraryExA(INSTALLER_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (module != nullptr)
            FreeLibrary(module);
        module = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(module, nullptr) << INSTALLER_EXE << " cannot be loaded, error " << GetLastError();
    }

    // The bytes of one resource in US English, or an empty vector.
    static std::vector<unsigned char> resource(LPCSTR type, LPCSTR name) {
        HRSRC found = FindResourceExA(module, type, name, US_ENGLISH);
        if (found == nullptr)
            return {};
        HGLOBAL loaded = LoadResource(module, found);
        const void *bytes = loaded ? LockResource(loaded) : nullptr;
        if (bytes == nullptr)
            return {};
        auto first = static_cast<const unsigned char *>(bytes);
        return std::vector<unsigned char>(first, first + SizeofResource(module, found));
    }

    static std::vector<std::string> namesOf(LPCSTR type) {
        std::vector<std::string> names;
        EnumResourceNamesA(
            module, type,
            [](HMODULE, LPCSTR, LPSTR name, LONG_PTR context) -> BOOL {
                auto out = reinterpret_cast<std::vector<std::string> *>(context);
                out->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name))
                                                    : std::string(name));
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&names));
        return names;
    }

    static std::vector<WORD> languagesOf(LPCSTR type, LPCSTR name) {
        std::vector<WORD> languages;
        EnumResourceLanguagesA(
            module, type, name,
            [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR context) -> BOOL {
                reinterpret_cast<std::vector<WORD> *>(context)->push_back(language);
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&languages));
        return languages;
    }

    void expectDialog(const ExpectedDialog &expected);
    void expectControl(Reader &reader, const ExpectedControl &expected);

    static HMODULE module;
};

HMODULE InstallerResources::module = nullptr;

void InstallerResources::expectDialog(const ExpectedDialog &expected) {
    EXPECT_EQ(languagesOf(RT_DIALOG, expected.name), std::vector<WORD>{US_ENGLISH})
        << "the dialog exists in US English only";
    std::vector<unsigned char> bytes = resource(RT_DIALOG, expected.name);
    ASSERT_FALSE(bytes.empty()) << "no dialog template " << expected.name << " in language 1033";
    Reader reader(bytes.data(), bytes.size());

    EXPECT_EQ(reader.read<WORD>(), 1) << "dlgVer";
    EXPECT_EQ(reader.read<WORD>(), 0xFFFF) << "signature: an extended template";
    EXPECT_EQ(reader.read<DWORD>(), 0u) << "helpID";
    EXPECT_EQ(hex(reader.read<DWORD>()), hex(0)) << "exStyle";
    EXPECT_EQ(hex(reader.read<DWORD>()), hex(DIALOG_STYLE)) << "style";
    WORD count = reader.read<WORD>();
    EXPECT_EQ(count, expected.controls.size()) << "cDlgItems";
    EXPECT_EQ(reader.read<short>(), 0) << "x";
    EXPECT_EQ(reader.read<short>(), 0) << "y";
    EXPECT_EQ(reader.read<short>(), expected.cx) << "cx";
    EXPECT_EQ(reader.read<short>(), expected.cy) << "cy";
    EXPECT_EQ(reader.readNameOrOrdinal().kind, NameOrOrdinal::NONE) << "no menu";
    EXPECT_EQ(reader.readNameOrOrdinal().kind, NameOrOrdinal::NONE) << "the standard dialog class";
    EXPECT_EQ(reader.readText(), u"") << "empty title";

    EXPECT_EQ(reader.read<WORD>(), 8) << "font point size";
    EXPECT_EQ(reader.read<WORD>(), 0) << "font weight";
    EXPECT_EQ(reader.read<BYTE>(), 0) << "italic";
    EXPECT_EQ(reader.read<BYTE>(), 1) << "character set (DEFAULT_CHARSET)";
    EXPECT_EQ(narrow(reader.readText()), "MS Sans Serif") << "typeface";

    for (size_t i = 0; i < count && i < expected.controls.size(); ++i) {
        SCOPED_TRACE(std::string(expected.name) + " control " + std::to_string(i + 1));
        expectControl(reader, expected.controls[i]);
    }
    reader.alignToDword();
    EXPECT_TRUE(reader.restIsZero()) << reader.remaining() << " bytes after the last control";
}

void InstallerResources::expectControl(Reader &reader, const ExpectedControl &expected) {
    reader.alignToDword();
    EXPECT_EQ(reader.read<DWORD>(), 0u) << "helpID";
    EXPECT_EQ(hex(reader.read<DWORD>()), hex(expected.exStyle)) << "exStyle";
    EXPECT_EQ(hex(reader.read<DWORD>()), hex(expected.style)) << "style";
    EXPECT_EQ(reader.read<short>(), expected.x) << "x";
    EXPECT_EQ(reader.read<short>(), expected.y) << "y";
    EXPECT_EQ(reader.read<short>(), expected.cx) << "cx";
    EXPECT_EQ(reader.read<short>(), expected.cy) << "cy";
    EXPECT_EQ(reader.read<DWORD>(), expected.id) << "id";

    // The class as the system's atom, or as its name (any case).
    NameOrOrdinal windowClass = reader.readNameOrOrdinal();
    const char *className = expected.classAtom == BUTTON_ATOM ? "button" : "static";
    if (windowClass.kind == NameOrOrdinal::ORDINAL)
        EXPECT_EQ(windowClass.ordinal, expected.classAtom) << "class atom";
    else
        EXPECT_TRUE(windowClass.kind == NameOrOrdinal::TEXT && lower(windowClass.text) == className)
            << "class: expected " << className << ", got '" << windowClass.text << "'";

    NameOrOrdinal title = reader.readNameOrOrdinal();
    if (expected.text == nullptr) {
        // The icon of SS_ICON, by ordinal or by the name "#115".
        bool isIcon = (title.kind == NameOrOrdinal::ORDINAL && title.ordinal == ICON_GROUP) ||
                      (title.kind == NameOrOrdinal::TEXT && title.text == "#115");
        EXPECT_TRUE(isIcon) << "the icon reference is not group 115";
    } else {
        EXPECT_NE(title.kind, NameOrOrdinal::ORDINAL) << "text";
        EXPECT_EQ(title.text, expected.text) << "text";
    }
    EXPECT_EQ(reader.read<WORD>(), 0) << "extra data count";
}

TEST_F(InstallerResources, InstallDialogMatchesItsTable) {
    expectDialog(INSTALL_DIALOG);
}

TEST_F(InstallerResources, ErrDialogMatchesItsTable) {
    expectDialog(ERR_DIALOG);
}

TEST_F(InstallerResources, IconGroup115HoldsSixPaletteImagesInOrder) {
    std::vector<unsigned char> group = resource(RT_GROUP_ICON, MAKEINTRESOURCEA(ICON_GROUP));
    ASSERT_FALSE(group.empty()) << "no icon group 115 in language 1033";
    Reader reader(group.data(), group.size());
    EXPECT_EQ(reader.read<WORD>(), 0) << "idReserved";
    EXPECT_EQ(reader.read<WORD>(), 1) << "idType: icons";
    WORD count = reader.read<WORD>();
    ASSERT_EQ(count, std::size(ICON_IMAGES));

    for (size_t i = 0; i < count; ++i) {
        const ExpectedIcon &expected = ICON_IMAGES[i];
        SCOPED_TRACE("icon image " + std::to_string(i + 1));
        EXPECT_EQ(reader.read<BYTE>(), expected.width) << "width";
        EXPECT_EQ(reader.read<BYTE>(), expected.height) << "height";
        EXPECT_EQ(reader.read<BYTE>(), expected.colourCount) << "colour count";
        EXPECT_EQ(reader.read<BYTE>(), 0) << "reserved";
        EXPECT_EQ(reader.read<WORD>(), 1) << "planes";
        EXPECT_EQ(reader.read<WORD>(), expected.bitCount) << "bit count";
        DWORD bytesInRes = reader.read<DWORD>();
        WORD id = reader.read<WORD>();

        // The image it names: a palette PNG of the group entry's size and
        // bit count, each chunk whole and with its CRC, one palette entry
        // transparent, and nothing after its end.
        std::vector<unsigned char> image = resource(RT_ICON, MAKEINTRESOURCEA(id));
        ASSERT_FALSE(image.empty()) << "RT_ICON " << id << " is missing";
        EXPECT_EQ(image.size(), bytesInRes) << "RT_ICON " << id << " size";
        static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_GE(image.size(), sizeof SIGNATURE);
        ASSERT_EQ(std::memcmp(image.data(), SIGNATURE, sizeof SIGNATURE), 0) << "not a PNG";
        std::vector<std::string> kinds;
        size_t at = sizeof SIGNATURE, paletteEntries = 0, transparentEntries = 0;
        while (at + 12 <= image.size() && (kinds.empty() || kinds.back() != "IEND")) {
            uint32_t length = bigEndian32(&image[at]);
            ASSERT_LE(length, image.size() - at - 12) << "chunk " << kinds.size() << " runs past the end";
            std::string kind(reinterpret_cast<const char *>(&image[at + 4]), 4);
            const unsigned char *data = &image[at + 8];
            EXPECT_EQ(bigEndian32(data + length), crc32(&image[at + 4], length + 4)) << kind << " CRC";
            if (kind == "IHDR") {
                ASSERT_EQ(length, 13u);
                EXPECT_EQ(bigEndian32(data), expected.width);
                EXPECT_EQ(bigEndian32(data + 4), expected.height);
                EXPECT_EQ(data[8], expected.bitCount) << "bits a pixel";
                EXPECT_EQ(data[9], 3) << "colour type: palette";
                EXPECT_EQ(data[12], 0) << "not interlaced";
            } else if (kind == "PLTE") {
                EXPECT_EQ(length % 3, 0u);
                paletteEntries = length / 3;
            } else if (kind == "tRNS") {
                for (uint32_t k = 0; k < length; ++k)
                    transparentEntries += data[k] == 0;
            }
            kinds.push_back(kind);
            at += 12 + length;
        }
        EXPECT_EQ(at, image.size()) << "bytes after the image's end";
        ASSERT_GE(kinds.size(), 5u);
        EXPECT_EQ(kinds.front(), "IHDR");
        EXPECT_EQ(kinds.back(), "IEND");
        EXPECT_GE(paletteEntries, 2u);
        EXPECT_LE(paletteEntries, 1u << expected.bitCount);
        EXPECT_EQ(transparentEntries, 1u) << "one entry for the transparent pixels";
    }
}

TEST_F(InstallerResources, IconGroup115IsTheOnlyIcon) {
    EXPECT_EQ(namesOf(RT_GROUP_ICON), std::vector<std::string>{"#115"});
    EXPECT_EQ(languagesOf(RT_GROUP_ICON, MAKEINTRESOURCEA(ICON_GROUP)), std::vector<WORD>{US_ENGLISH});
    EXPECT_EQ(namesOf(RT_ICON).size(), std::size(ICON_IMAGES)) << "no icon image outside the group";
}

// The manifest: the user's rights, Vista to 11, the visual style, DPI
// awareness and UTF-8 as the process code page. Each piece is looked for as
// the element the system reads, so that a typo in a name space or a value
// fails here rather than silently on a user's computer.
TEST_F(InstallerResources, OneManifestAsksForTheUsersRightsAndTheModernSettings) {
    EXPECT_EQ(namesOf(RT_MANIFEST), std::vector<std::string>{"#1"});
    EXPECT_EQ(languagesOf(RT_MANIFEST, MAKEINTRESOURCEA(1)).size(), 1u) << "a second manifest";
    std::vector<unsigned char> manifest = resource(RT_MANIFEST, MAKEINTRESOURCEA(1));
    ASSERT_FALSE(manifest.empty());
    std::string text(manifest.begin(), manifest.end());
    const char *const expected[] = {
        "<requestedExecutionLevel level=\"asInvoker\"/>",
        // 7, 8, 8.1, 10 and 11. Not Vista's: Vista reads no compatibility
        // section, and a later Windows takes the newest one listed that is
        // not newer than itself, which with 7's there is never Vista's.
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
        "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application>",
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
        "<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
        "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\"/>",
    };
    for (const char *piece : expected)
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\nis not in\n" << text;
    EXPECT_EQ(text.find("requireAdministrator"), std::string::npos);
    EXPECT_EQ(text.find("highestAvailable"), std::string::npos);
}

} // namespace
