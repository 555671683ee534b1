// Start-up as a user sees it: packages the installer does not know end at
// once without a window, damaged ones say so, odd command lines end quietly.
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

#include <psapi.h>

#include "tests/windows/e2e_support.h"
#include "tests/tools/ui_driver.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 15000;

// Starts the package as Explorer does and expects it to end with status 1
// without ever showing a window.
void expectSilentEnd(const uidriver::Process &process) {
    ASSERT_NE(process.handle, nullptr) << "start failed: " << process.startError;
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    EXPECT_EQ(dialog, nullptr) << "a window appeared: " << uidriver::windowText(dialog);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
}

class UnknownTagTest : public testing::TestWithParam<std::string> {};

TEST_P(UnknownTagTest, EndsAtOnceWithoutWindow) {
    std::string folder = e2e::workFolder("unknown-tag");
    std::string package = e2e::writePackage(folder, "setup.exe", GetParam(), "Ocean Waves", e2e::recorderBytes());
    e2e::Snapshot before = e2e::snapshot(folder);
    e2e::Snapshot windowsBefore = e2e::snapshot(e2e::windowsDirectory());
    expectSilentEnd(uidriver::startAsExplorer(package));
    EXPECT_EQ(e2e::snapshot(folder), before);
    EXPECT_EQ(e2e::snapshot(e2e::windowsDirectory()), windowsBefore);
}

INSTANTIATE_TEST_SUITE_P(Tags, UnknownTagTest,
                         testing::Values(std::string("scr"), std::string("XYZ"), std::string("mOD"),
                                         std::string("\0\0\0", 3)));

TEST(Startup, BareInstallerEndsAtOnceWithoutWindow) {
    std::string folder = e2e::workFolder("bare");
    std::string path = folder + "\\installer.exe";
    e2e::writeBytes(path, e2e::installerBytes());
    expectSilentEnd(uidriver::startAsExplorer(path));
}

// Command lines whose first token names no readable file: the installer
// cannot load itself and ends quietly.
TEST(Startup, CommandLinesThatDoNotNameTheOwnFileEndQuietly) {
    std::string folder = e2e::workFolder("command-lines");
    std::string package = e2e::writePackage(folder, "setup.exe", "SCR", "Ocean Waves", e2e::recorderBytes());
    struct {
        const char *what;
        std::string commandLine;
    } cases[] = {
        {"leading space", " \"" + package + "\""},
        {"no extension", "setup"},
        {"tab after the path", package + "\t/x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectSilentEnd(uidriver::startProgram(package, c.commandLine, folder));
    }
}

// While "INSTALL" is open the package is the installer's to rely on: others
// may read it, but not change, cut short, rename or delete it. Once the
// installer has ended, all of that works again.
TEST(Startup, ThePackageCanBeReadButNotChangedWhileTheDialogIsOpen) {
    std::string folder = e2e::workFolder("held-open");
    Bytes payload = e2e::recorderBytes();
    std::string package = e2e::writePackage(folder, "setup.exe", "SCR", "Ocean Waves", payload);
    Bytes contents = e2e::readBytes(package);
    uidriver::Process process = uidriver::startAsExplorer(package);
    ASSERT_NE(process.handle, nullptr) << "start failed: " << process.startError;
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);

    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE reader = CreateFileA(package.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "a reader is refused: " << GetLastError();
    Bytes read(contents.size());
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(reader, read.data(), static_cast<DWORD>(read.size()), &got, nullptr));
    EXPECT_EQ(read, contents);
    CloseHandle(reader);

    struct {
        const char *what;
        DWORD access;
        DWORD disposition;
    } opens[] = {
        {"for writing", GENERIC_WRITE, OPEN_EXISTING},
        {"to truncate", GENERIC_WRITE, TRUNCATE_EXISTING},
        {"to delete or rename", DELETE, OPEN_EXISTING},
    };
    for (const auto &open : opens) {
        HANDLE writer = CreateFileA(package.c_str(), open.access, shareAll, nullptr, open.disposition, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened " << open.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << open.what;
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
    }
    EXPECT_FALSE(DeleteFileA(package.c_str()));
    EXPECT_FALSE(MoveFileA(package.c_str(), (folder + "\\moved.exe").c_str()));
    EXPECT_EQ(e2e::readBytes(package), contents);

    uidriver::pressButton(dialog, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    // The same requests succeed once the installer has let go of its file.
    bool deleted = false;
    for (int attempt = 0; attempt < 50 && !deleted; ++attempt) {
        deleted = DeleteFileA(package.c_str()) != 0;
        if (!deleted)
            Sleep(100);
    }
    EXPECT_TRUE(deleted) << GetLastError();
}

// The loader makes the import address table writable only while it binds
// the imports: in the running installer, with its dialog open, the table
// and the resources are read-only pages, as the image's headers ask.
TEST(Startup, ImportAddressTableAndResourcesAreReadOnlyOnceTheInstallerRuns) {
    std::string folder = e2e::workFolder("read-only-pages");
    std::string package = e2e::writePackage(folder, "setup.exe", "SCR", "Ocean Waves", e2e::recorderBytes());
    uidriver::Process process = uidriver::startAsExplorer(package);
    ASSERT_NE(process.handle, nullptr) << "start failed: " << process.startError;
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);

    // The first module of a process is its program, at the address the
    // loader chose for it.
    HMODULE modules[1] = {};
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(process.handle, modules, sizeof modules, &needed)) << GetLastError();
    auto base = reinterpret_cast<const unsigned char *>(modules[0]);
    Bytes image = e2e::installerBytes();
    IMAGE_NT_HEADERS64 headers;
    LONG peOffset;
    std::memcpy(&peOffset, image.data() + 0x3C, sizeof peOffset);
    std::memcpy(&headers, image.data() + peOffset, sizeof headers);

    const struct {
        int index;
        const char *what;
    } directories[] = {
        {IMAGE_DIRECTORY_ENTRY_IAT, "import address table"},
        {IMAGE_DIRECTORY_ENTRY_RESOURCE, "resources"},
    };
    for (const auto &entry : directories) {
        SCOPED_TRACE(entry.what);
        const IMAGE_DATA_DIRECTORY &range = headers.OptionalHeader.DataDirectory[entry.index];
        ASSERT_GT(range.Size, 0u);
        MEMORY_BASIC_INFORMATION page{};
        ASSERT_EQ(VirtualQueryEx(process.handle, base + range.VirtualAddress, &page, sizeof page), sizeof page)
            << GetLastError();
        EXPECT_EQ(page.Protect, static_cast<DWORD>(PAGE_READONLY));
        // The whole range, not only its first page.
        EXPECT_GE(static_cast<const unsigned char *>(page.BaseAddress) + page.RegionSize,
                  base + range.VirtualAddress + range.Size);
    }

    uidriver::pressButton(dialog, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
}

// The image holds no address that would have to change where it is loaded
// elsewhere: a copy that asks to be loaded 256 MiB higher, which the
// loader then does without applying a fixup, shows "INSTALL" with the
// package's name and its own icon, found through the module's address.
TEST(Startup, RunsAtABaseItWasNotLinkedFor) {
    Bytes installer = e2e::installerBytes();
    LONG peOffset;
    std::memcpy(&peOffset, installer.data() + 0x3C, sizeof peOffset);
    const size_t imageBaseOffset = peOffset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader.ImageBase);
    ULONGLONG imageBase;
    std::memcpy(&imageBase, installer.data() + imageBaseOffset, sizeof imageBase);
    const ULONGLONG movedBase = imageBase + 0x10000000;
    std::memcpy(installer.data() + imageBaseOffset, &movedBase, sizeof movedBase);

    std::string folder = e2e::workFolder("moved-base");
    std::string package = folder + "\\setup.exe";
    e2e::writeBytes(package, packager::buildPackage(installer, "SCR", "Ocean Waves", e2e::recorderBytes()));
    uidriver::Process process = uidriver::startAsExplorer(package);
    ASSERT_NE(process.handle, nullptr) << "start failed: " << process.startError;
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr) << "no dialog";
    HMODULE modules[1] = {};
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(process.handle, modules, sizeof modules, &needed)) << GetLastError();
    EXPECT_EQ(reinterpret_cast<ULONGLONG>(modules[0]), movedBase);
    EXPECT_EQ(uidriver::itemText(dialog, 1018), "Ocean Waves");
    // The icon control has its image.
    HWND icon = nullptr;
    while ((icon = FindWindowExA(dialog, icon, "Static", nullptr)) != nullptr &&
           (GetWindowLongA(icon, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
    }
    ASSERT_NE(icon, nullptr) << "no icon control";
    EXPECT_NE(SendMessageA(icon, STM_GETICON, 0, 0), 0);
    uidriver::pressButton(dialog, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
}

struct DamagedCase {
    const char *name;
    Bytes (*make)(const Bytes &installer, const char *tag);
};

Bytes tooShort(const Bytes &, const char *tag) {
    Bytes image(90, 'x');
    std::memcpy(image.data(), "MZ", 2);
    std::memcpy(image.data() + 84, tag, 3);
    return image;
}

Bytes offsetPastEnd(const Bytes &installer, const char *tag) {
    Bytes package = packager::buildPackage(installer, tag, "Ocean Waves", {1, 2, 3});
    packager::writeContainerHeader(package.data(), tag, static_cast<std::uint32_t>(package.size()) - 254);
    return package;
}

Bytes offsetThatWraps(const Bytes &installer, const char *tag) {
    Bytes package = packager::buildPackage(installer, tag, "Ocean Waves", {1, 2, 3});
    packager::writeContainerHeader(package.data(), tag, 0xFFFFFF10u);
    return package;
}

Bytes nameWithoutNul(const Bytes &installer, const char *tag) {
    Bytes package = packager::buildPackage(installer, tag, "", {});
    std::memset(package.data() + installer.size(), 'N', 255);
    return package;
}

class DamagedPackageTest : public testing::TestWithParam<std::tuple<const char *, DamagedCase>> {};

TEST_P(DamagedPackageTest, ShowsTheErrorBoxAndChangesNothing) {
    const char *tag = std::get<0>(GetParam());
    std::string folder = e2e::workFolder("damaged");
    std::string package = folder + "\\setup.exe";
    e2e::writeBytes(package, std::get<1>(GetParam()).make(e2e::installerBytes(), tag));
    // The installer reads whatever file its command line names, so a copy of
    // it can be pointed at images too short to be started themselves.
    std::string runner = folder + "\\runner.exe";
    e2e::writeBytes(runner, e2e::installerBytes());
    std::string log = e2e::startRecording(folder);
    e2e::Snapshot before = e2e::snapshot(folder);
    e2e::Snapshot windowsBefore = e2e::snapshot(e2e::windowsDirectory());

    uidriver::Process process = uidriver::startProgram(runner, "\"" + package + "\"", folder);
    ASSERT_NE(process.handle, nullptr) << "start failed: " << process.startError;
    HWND box = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(uidriver::windowText(box), "Screen Saver Installation");
    EXPECT_EQ(uidriver::messageBoxText(box),
              "This installation package is damaged and cannot be installed. Please download it again.");
    EXPECT_TRUE(uidriver::hasItem(box, IDOK));
    EXPECT_FALSE(uidriver::hasItem(box, IDCANCEL)) << "a plain box has one button";
    uidriver::pressButton(box, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);

    Sleep(300); // anything started would have written its line by now
    EXPECT_TRUE(e2e::recorded(log).empty()) << "something was started";
    EXPECT_EQ(e2e::snapshot(folder), before);
    EXPECT_EQ(e2e::snapshot(e2e::windowsDirectory()), windowsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, DamagedPackageTest,
    testing::Combine(testing::Values("SCR", "MOD"),
                     testing::Values(DamagedCase{"TooShort", tooShort}, DamagedCase{"OffsetPastEnd", offsetPastEnd},
                                     DamagedCase{"OffsetThatWraps", offsetThatWraps},
                                     DamagedCase{"NameWithoutNul", nameWithoutNul})),
    [](const auto &info) { return std::string(std::get<0>(info.param)) + std::get<1>(info.param).name; });

} // namespace
