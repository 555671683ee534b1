// Which files can serve as the installer that packages are made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "packager/installer_check.h"
#include "tests/native/saverpack_support.h"

namespace {

using saverpack_test::Bytes;
using saverpack_test::makeInstaller;
using saverpack_test::PeShape;

PeShape pe32() {
    PeShape shape;
    shape.pe32Plus = false;
    return shape;
}

PeShape with(PeShape shape, std::uint32_t checksum, std::uint32_t certificateSize, std::uint32_t count = 16) {
    shape.checksum = checksum;
    shape.certificateOffset = certificateSize ? 0x800 : 0;
    shape.certificateSize = certificateSize;
    shape.directoryCount = count;
    return shape;
}

Bytes patched(Bytes image, std::size_t at, std::initializer_list<unsigned char> bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return image;
}

TEST(InstallerCheck, JudgesTheHeadersPackingRelyOn) {
    const Bytes plain = makeInstaller();
    struct {
        const char *what;
        Bytes head;
        std::string problemStart; // empty: the file can be packed
    } cases[] = {
        {"PE32+ as MinGW links it", plain, ""},
        {"PE32", makeInstaller(pe32()), ""},
        {"certificate entry beyond the directory count", makeInstaller(with({}, 0, 0x100, 4)), ""},
        {"checksum set", makeInstaller(with({}, 0x1F00D, 0)), "has a PE checksum (0x0001F00D)"},
        {"signed PE32+", makeInstaller(with({}, 0, 0x100)), "is signed"},
        {"signed PE32", makeInstaller(with(pe32(), 0, 0x100)), "is signed"},
        {"empty", Bytes(), "is not a Windows program: it does not begin with an \"MZ\" header"},
        {"text", Bytes(200, 'x'), "is not a Windows program: it does not begin with an \"MZ\" header"},
        {"PE offset past the end", patched(plain, 60, {0x00, 0x10, 0x00, 0x00}),
         "is not a Windows program: the PE header offset at byte 60 (4096) lies outside its headers"},
        {"PE offset near 2^32", patched(plain, 60, {0xFC, 0xFF, 0xFF, 0xFF}),
         "is not a Windows program: the PE header offset at byte 60 (4294967292)"},
        {"no PE signature", patched(plain, 0x80, {'N', 'E'}), "is not a Windows program: no \"PE\" signature"},
        {"a package's tag in the stub", patched(plain, 84, {'S', 'C', 'R'}), "has no DOS stub message"},
        {"another stub message", patched(plain, 90, {'X'}), "has no DOS stub message"},
        {"no optional header", patched(plain, 0x80 + 4 + 16, {0, 0}),
         "is not a Windows program: its optional header is missing or cut short"},
        {"unknown optional header", patched(plain, 0x80 + 24, {0x07, 0x01}),
         "is not a Windows program: its optional header is of an unknown kind (0x00000107)"},
    };
    for (const auto &c : cases) {
        std::string problem = packager::installerProblem(c.head);
        if (c.problemStart.empty())
            EXPECT_EQ(problem, "") << c.what;
        else
            EXPECT_EQ(problem.substr(0, c.problemStart.size()), c.problemStart) << c.what << ": " << problem;
    }
}

TEST(InstallerCheck, HeadersCutShortAreRefusedWithoutReadingPastThem) {
    const Bytes plain = makeInstaller();
    // "PE\0\0" at 0x80, the file header, a PE32+ optional header with 16
    // data directories.
    const std::size_t headersEnd = 0x80 + 4 + 20 + 112 + 8 * 16;
    auto head = [&](std::size_t size) {
        return Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
    };
    for (std::size_t size = 0; size < headersEnd; ++size)
        EXPECT_NE(packager::installerProblem(head(size)), "") << size;
    EXPECT_EQ(packager::installerProblem(head(headersEnd)), "");
}

TEST(InstallerCheck, TheBuiltInstallerCanBePacked) {
    std::ifstream in(SAVERPACK_BUILD_INSTALLER, std::ios::binary);
    if (!in) {
        // The test command builds the installer first; in CI a missing one
        // is a fault, not a reason to skip.
        if (std::getenv("CI") != nullptr)
            FAIL() << "no Windows build at " << SAVERPACK_BUILD_INSTALLER;
        GTEST_SKIP() << "no Windows build at " << SAVERPACK_BUILD_INSTALLER;
    }
    Bytes head(std::istreambuf_iterator<char>(in), {});
    head.resize(std::min(head.size(), packager::INSTALLER_HEAD_SIZE));
    EXPECT_EQ(packager::installerProblem(head), "");
}

} // namespace
