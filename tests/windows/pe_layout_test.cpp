// The built installer.exe as a package needs it: a DOS stub that holds bytes
// 84..93 inside its message, checksum 0, no signature, nothing after the
// last section, only the system's own DLLs, the protections a downloaded
// program should have (a relocation table the loader can use among them),
// read-only import tables, resources and relocations, run from swap off
// removable and network media, and small: three sections.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readInstaller() {
    std::ifstream in(INSTALLER_EXE, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T> T at(const Bytes &image, size_t offset) {
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

class InstallerImage : public testing::Test {
protected:
    void SetUp() override {
        image = readInstaller();
        ASSERT_GT(image.size(), 1024u);
        peOffset = at<uint32_t>(image, 0x3C);
        ASSERT_LT(peOffset + sizeof(IMAGE_NT_HEADERS64), image.size());
        ASSERT_EQ(std::memcmp(image.data() + peOffset, "PE\0\0", 4), 0);
        headers = at<IMAGE_NT_HEADERS64>(image, peOffset);
        allSections = sections();
    }
    const IMAGE_DATA_DIRECTORY &directory(int index) const { return headers.OptionalHeader.DataDirectory[index]; }
    std::vector<IMAGE_SECTION_HEADER> sections() const {
        std::vector<IMAGE_SECTION_HEADER> all;
        size_t first =
            peOffset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + headers.FileHeader.SizeOfOptionalHeader;
        for (int i = 0; i < headers.FileHeader.NumberOfSections; ++i)
            all.push_back(at<IMAGE_SECTION_HEADER>(image, first + i * sizeof(IMAGE_SECTION_HEADER)));
        return all;
    }
    // The section that holds the whole of a directory's range, or none.
    const IMAGE_SECTION_HEADER *sectionHolding(const IMAGE_DATA_DIRECTORY &range) const {
        for (const auto &section : allSections)
            if (range.VirtualAddress >= section.VirtualAddress &&
                range.VirtualAddress + range.Size <= section.VirtualAddress + section.Misc.VirtualSize)
                return &section;
        return nullptr;
    }
    static std::string nameOf(const IMAGE_SECTION_HEADER &section) {
        const char *name = reinterpret_cast<const char *>(section.Name);
        return std::string(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME));
    }
    size_t fileOffsetOf(DWORD rva) const {
        for (const auto &section : sections())
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.Misc.VirtualSize)
                return rva - section.VirtualAddress + section.PointerToRawData;
        return 0;
    }
    Bytes image;
    uint32_t peOffset = 0;
    IMAGE_NT_HEADERS64 headers{};
    std::vector<IMAGE_SECTION_HEADER> allSections;
};

TEST_F(InstallerImage, StubMessageSpansTheContainerHeader) {
    EXPECT_EQ(image[0], 'M');
    EXPECT_EQ(image[1], 'Z');
    EXPECT_GT(peOffset, 93u) << "the Windows header must begin after byte 93";
    const std::string message = "This program cannot be run in DOS mode.";
    auto found = std::search(image.begin(), image.begin() + peOffset, message.begin(), message.end());
    ASSERT_NE(found, image.begin() + peOffset) << "no stub message";
    size_t start = static_cast<size_t>(found - image.begin());
    EXPECT_LE(start, 84u);
    EXPECT_GE(start + message.size(), 94u);
    EXPECT_EQ(std::string(image.begin() + 84, image.begin() + 94), "rogram can");
}

TEST_F(InstallerImage, HasNoChecksumSignatureOrTrailingData) {
    EXPECT_EQ(headers.OptionalHeader.CheckSum, 0u);
    EXPECT_EQ(directory(IMAGE_DIRECTORY_ENTRY_SECURITY).VirtualAddress, 0u);
    EXPECT_EQ(directory(IMAGE_DIRECTORY_ENTRY_SECURITY).Size, 0u);
    size_t end = 0;
    for (const auto &section : sections())
        end = std::max<size_t>(end, section.PointerToRawData + section.SizeOfRawData);
    EXPECT_EQ(end, image.size()) << "bytes after the last section";
}

TEST_F(InstallerImage, IsAStrippedGuiProgramThatNeedsOnlySystemDlls) {
    EXPECT_EQ(headers.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(headers.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(headers.FileHeader.PointerToSymbolTable, 0u) << "not stripped";
    EXPECT_EQ(headers.FileHeader.TimeDateStamp, 0u) << "a time stamp breaks reproducible builds";

    // No C run-time: msvcrt.dll is not among them.
    const std::vector<std::string> system = {"kernel32.dll", "user32.dll", "shell32.dll", "ole32.dll", "advapi32.dll"};
    size_t descriptor = fileOffsetOf(directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    ASSERT_NE(descriptor, 0u);
    int count = 0;
    for (;; descriptor += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        auto entry = at<IMAGE_IMPORT_DESCRIPTOR>(image, descriptor);
        if (entry.Name == 0)
            break;
        std::string name(reinterpret_cast<const char *>(image.data() + fileOffsetOf(entry.Name)));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << "imports " << name;
        // No lookup table: the loader reads each import's name from the
        // address table, so every entry there must name one, by a hint and
        // name entry inside the image, before the loader binds it.
        EXPECT_EQ(entry.OriginalFirstThunk, 0u) << name;
        size_t slots = fileOffsetOf(entry.FirstThunk);
        ASSERT_NE(slots, 0u) << name;
        int functions = 0;
        for (;; slots += sizeof(uint64_t), ++functions) {
            auto slot = at<uint64_t>(image, slots);
            if (slot == 0)
                break;
            ASSERT_EQ(slot >> 31, 0u) << name << ": an ordinal or no relative address";
            size_t hintName = fileOffsetOf(static_cast<DWORD>(slot));
            ASSERT_NE(hintName, 0u) << name;
            const char *function = reinterpret_cast<const char *>(image.data() + hintName + 2);
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(function[0]))) << name << ": " << function;
        }
        EXPECT_GT(functions, 0) << name;
        ++count;
    }
    EXPECT_GT(count, 0);
}

// Terminal-server aware too: on a Remote Desktop host an image without the
// flag gets a private Windows folder, where the player's record is not.
TEST_F(InstallerImage, KeepsAddressRandomisationAndDataExecutionPreventionAndIsTerminalServerAware) {
    const WORD wanted = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT |
                        IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA | IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE;
    EXPECT_EQ(headers.OptionalHeader.DllCharacteristics & wanted, wanted);
    EXPECT_EQ(headers.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED, 0)
        << "without relocations the image cannot be moved";
    EXPECT_GT(directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).Size, 0u);
}

TEST_F(InstallerImage, RunsFromSwapWhenStartedFromRemovableOrNetworkMedia) {
    // Its code is paged in from the package file on demand: the loader must
    // copy it first when that file may change or go away.
    const WORD wanted = IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP | IMAGE_FILE_NET_RUN_FROM_SWAP;
    EXPECT_EQ(headers.FileHeader.Characteristics & wanted, wanted);
}

// What the loader only reads once the image is mapped stays read-only: the
// import tables (the address table included: the loader makes it writable
// only while it binds the imports), the resources and the relocations. All
// of them lie with the constants, not in sections of their own.
TEST_F(InstallerImage, KeepsImportTablesResourcesAndRelocationsWithTheReadOnlyConstants) {
    const struct {
        int index;
        const char *what;
    } directories[] = {
        {IMAGE_DIRECTORY_ENTRY_IMPORT, "import directory"},
        {IMAGE_DIRECTORY_ENTRY_IAT, "import address table"},
        {IMAGE_DIRECTORY_ENTRY_RESOURCE, "resources"},
        {IMAGE_DIRECTORY_ENTRY_BASERELOC, "relocations"},
    };
    for (const auto &entry : directories) {
        SCOPED_TRACE(entry.what);
        const IMAGE_DATA_DIRECTORY &range = directory(entry.index);
        ASSERT_GT(range.Size, 0u);
        const IMAGE_SECTION_HEADER *holder = sectionHolding(range);
        ASSERT_NE(holder, nullptr) << "not inside one section";
        EXPECT_EQ(nameOf(*holder), ".rdata");
        EXPECT_EQ(holder->Characteristics & IMAGE_SCN_MEM_WRITE, 0u) << "in writable " << nameOf(*holder);
        EXPECT_EQ(holder->Characteristics & IMAGE_SCN_MEM_EXECUTE, 0u) << "in executable " << nameOf(*holder);
        // Inside what the file holds of it, not in the zeros the loader adds.
        EXPECT_LE(range.VirtualAddress + range.Size - holder->VirtualAddress, holder->SizeOfRawData);
    }
}

// Every section is padded to the file alignment and the headers to the
// next multiple of it: code, constants and the zero-filled data are three
// sections, whose headers fit in the first 512 bytes with the DOS stub.
// The zero-filled data takes no bytes of the file.
TEST_F(InstallerImage, HasCodeConstantsAndZeroFilledDataOnlyWithHeadersInOneBlock) {
    std::vector<std::string> names;
    for (const auto &section : allSections)
        names.push_back(nameOf(section));
    EXPECT_EQ(names, (std::vector<std::string>{".text", ".rdata", ".bss"}));
    EXPECT_EQ(headers.OptionalHeader.FileAlignment, 512u);
    EXPECT_EQ(headers.OptionalHeader.SizeOfHeaders, 512u);
    for (const auto &section : allSections) {
        SCOPED_TRACE(nameOf(section));
        const DWORD zeroFilled = IMAGE_SCN_CNT_UNINITIALIZED_DATA | IMAGE_SCN_MEM_WRITE;
        if (nameOf(section) == ".bss") {
            EXPECT_EQ(section.Characteristics & zeroFilled, zeroFilled);
            EXPECT_EQ(section.SizeOfRawData, 0u);
        } else {
            EXPECT_EQ(section.Characteristics & IMAGE_SCN_MEM_WRITE, 0u);
        }
    }
}

// The relocation table as the loader walks it: blocks of whole 16-bit
// entries, each block for a page inside the image, together exactly the
// directory's size, and every fixup a 64-bit address inside the image (or
// padding, IMAGE_REL_BASED_ABSOLUTE).
TEST_F(InstallerImage, HasARelocationTableTheLoaderCanWalk) {
    const IMAGE_DATA_DIRECTORY &range = directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
    ASSERT_GT(range.Size, 0u);
    size_t offset = fileOffsetOf(range.VirtualAddress);
    ASSERT_NE(offset, 0u);
    ASSERT_LE(offset + range.Size, image.size());
    size_t end = offset + range.Size;
    int blocks = 0;
    while (offset < end) {
        SCOPED_TRACE("block " + std::to_string(blocks));
        ASSERT_LE(offset + sizeof(IMAGE_BASE_RELOCATION), end);
        auto block = at<IMAGE_BASE_RELOCATION>(image, offset);
        EXPECT_EQ(block.VirtualAddress % 4096, 0u);
        EXPECT_LT(block.VirtualAddress, headers.OptionalHeader.SizeOfImage);
        ASSERT_GE(block.SizeOfBlock, sizeof(IMAGE_BASE_RELOCATION));
        ASSERT_EQ(block.SizeOfBlock % 4, 0u) << "blocks begin on a 32-bit boundary";
        ASSERT_LE(offset + block.SizeOfBlock, end);
        for (size_t entry = offset + sizeof block; entry < offset + block.SizeOfBlock; entry += 2) {
            auto fixup = at<uint16_t>(image, entry);
            int type = fixup >> 12;
            EXPECT_TRUE(type == IMAGE_REL_BASED_ABSOLUTE || type == IMAGE_REL_BASED_DIR64) << type;
            if (type == IMAGE_REL_BASED_DIR64)
                EXPECT_LE(block.VirtualAddress + (fixup & 0xFFF) + 8, headers.OptionalHeader.SizeOfImage);
        }
        offset += block.SizeOfBlock;
        ++blocks;
    }
    EXPECT_EQ(offset, end);
    EXPECT_GT(blocks, 0);
}

// Mapped where its address is taken (this test program is at the same
// preferred base), the loader moves it, reading its relocation table, and
// the resources are found from its new place.
TEST(InstallerLoad, TheLoaderMovesItWhereItsPreferredBaseIsTaken) {
    auto ownBase = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    Bytes file = readInstaller();
    ASSERT_GT(file.size(), 1024u);
    IMAGE_NT_HEADERS64 headers;
    std::memcpy(&headers, file.data() + at<uint32_t>(file, 0x3C), sizeof headers);
    ASSERT_EQ(ownBase, headers.OptionalHeader.ImageBase) << "the test needs the installer's base taken";

    HMODULE module = LoadLibraryExA(INSTALLER_EXE, nullptr, 0);
    ASSERT_NE(module, nullptr) << GetLastError();
    auto base = reinterpret_cast<const unsigned char *>(module);
    EXPECT_NE(reinterpret_cast<uintptr_t>(base), ownBase);
    EXPECT_NE(FindResourceA(module, "INSTALL", RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceA(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST), nullptr);
    FreeLibrary(module);
}

// No section is both written to and run: code cannot be planted in the
// image's own pages.
TEST_F(InstallerImage, HasNoSectionThatIsBothWritableAndExecutable) {
    for (const auto &section : allSections) {
        const DWORD both = IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_EXECUTE;
        EXPECT_NE(section.Characteristics & both, both) << nameOf(section);
    }
}

TEST_F(InstallerImage, FitsItsSizeCeilingWithAllItsResources) {
    // The icon (three palette PNGs) takes 1,431 bytes of it. 28 KiB held
    // the removal; the scopes, unattended runs and the progress window took
    // it past that, and the cuts since have brought it under the 28 KiB
    // that removal, scopes and progress were to share (see
    // docs/performance.md). The mends that followed (the remover's copy
    // held in a folder of its own, the write step bound to its image, names
    // folded as the file system compares them, a removal's own words) took
    // it three blocks further, to the ceiling they were given.
    EXPECT_LE(image.size(), 29696u);
}

} // namespace
