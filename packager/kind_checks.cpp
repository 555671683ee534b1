// Checks of a payload against the kind of package it goes into.
#include "packager/kind_checks.h"

#include <cstdio>
#include <cstring>

#include "core/container.h"
#include "packager/package_format.h"

namespace packager {

namespace {

// Judges a payload in two stages. payloadFacts reads the bytes once and does the bounds checks;
// payloadProblem and payloadWarning then work from those facts and the kind tag alone, the first
// giving a reason to refuse and the second a doubt about a payload that can still be packed. An
// empty string from either means there is nothing to say.
constexpr std::size_t FILE_HEADER_MACHINE = 4;          // after "PE\0\0"
constexpr std::size_t FILE_HEADER_CHARACTERISTICS = 22; // after "PE\0\0"
constexpr std::uint16_t IMAGE_FILE_DLL = 0x2000;
constexpr std::uint16_t MACHINE_X86 = 0x14C;
constexpr std::uint16_t MACHINE_X64 = 0x8664;

} // namespace

PayloadFacts payloadFacts(const Bytes &head) {
    PayloadFacts facts;
    ContainerHeader header;
    // The test is for UnknownKind alone, not for success: whatever else the call reports, the tag
    // is copied out, and payloadProblem then takes the file for a package.
    if (readContainerHead(head.data(), head.size(), head.size(), &header) != ContainerStatus::UnknownKind)
        facts.packageTag.assign(reinterpret_cast<const char *>(head.data()) + KIND_TAG_OFFSET, KIND_TAG_SIZE);
    if (head.size() >= CONTAINER_HEADER_END)
        facts.nameFieldAt = readLittleEndian(head, PAYLOAD_OFFSET_OFFSET, 4);

    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z') {
        facts.notProgram = "it does not begin with an \"MZ\" header";
        return facts;
    }
    std::size_t peAt = readLittleEndian(head, 60, 4);
    // Compared first and subtracted after, so that nothing wraps. With a head of 65536 bytes, an
    // offset of 65532 leaves just the 4 signature bytes and passes; 65533 is refused.
    if (peAt > head.size() || head.size() - peAt < 4) {
        facts.notProgram =
            "the PE header offset at byte 60 (" + std::to_string(peAt) + ") lies outside the file's start";
        return facts;
    }
    if (std::memcmp(head.data() + peAt, "PE\0\0", 4) != 0) {
        facts.notProgram = "there is no \"PE\" signature where byte 60 points";
        return facts;
    }
    // The characteristics end at 22 + 2 = 24, so this one test covers the machine type as well. A
    // head that stops sooner still counts as a program, with machine 0 and isDll false;
    // payloadWarning would then call it "machine type 0x0000".
    if (head.size() - peAt >= FILE_HEADER_CHARACTERISTICS + 2) {
        facts.machine = static_cast<std::uint16_t>(readLittleEndian(head, peAt + FILE_HEADER_MACHINE, 2));
        facts.isDll = (readLittleEndian(head, peAt + FILE_HEADER_CHARACTERISTICS, 2) & IMAGE_FILE_DLL) != 0;
    }
    return facts;
}

std::string payloadProblem(std::string_view tag, const PayloadFacts &facts, bool carriesIntegrityMark,
                           const std::string &shownPayload) {
    const bool screenSaver = tag == SCREEN_SAVER_TAG;
    const char *own = screenSaver ? "the .scr file" : "the .ss file";
    // Comes before the split by kind, because neither kind may hold a package. Either sign is
    // enough; when both are there, the message names the kind tag.
    if (!facts.packageTag.empty() || carriesIntegrityMark) {
        std::string mark = !facts.packageTag.empty()
                               ? "its DOS stub carries the kind tag \"" + facts.packageTag + "\""
                               : std::string("its name field carries a package's integrity record");
        return "the payload " + shownPayload + " is a package already (" + mark +
               "): installed, it would open its install dialog each time it is started; give " + own +
               " it was made from (saverpack inspect " + shownPayload + " shows what it holds)";
    }
    // A module's payload need not be a program, so notProgram and isDll count for screen savers
    // only.
    if (!screenSaver)
        return "";
    if (!facts.notProgram.empty())
        return "the payload " + shownPayload + " is not a Windows program (" + facts.notProgram +
               "), but a screen saver must be one: give the .scr file itself, or use \"saverpack mod\" for a "
               "module of the player";
    if (facts.isDll)
        return "the payload " + shownPayload +
               " is a DLL (its PE header marks it IMAGE_FILE_DLL), which "
               "Windows cannot start as a screen saver: give the screen saver's program, the .scr file that "
               "its build makes";
    return "";
}

std::string payloadWarning(std::string_view tag, const PayloadFacts &facts, const std::string &shownPayload) {
    // A payload without PE headers has no machine type to warn about; payloadProblem already
    // refuses it as a screen saver.
    if (tag != SCREEN_SAVER_TAG || !facts.notProgram.empty() || facts.machine == MACHINE_X64 ||
        facts.machine == MACHINE_X86)
        return "";
    std::string machine = machineName(facts.machine);
    return "the screen saver " + shownPayload + " is built for " + machine +
           ", so it runs only on Windows computers that run " + machine +
           " programs; build it for x64 (or x86) "
           "to run on every Windows PC";
}

std::string machineName(std::uint16_t machine) {
    switch (machine) {
    case MACHINE_X86:
        return "x86";
    case MACHINE_X64:
        return "x64";
    case 0xAA64:
        return "ARM64";
    case 0x1C0:
    case 0x1C4:
        return "32-bit ARM";
    case 0x200:
        return "Itanium";
    default:
        break;
    }
    // A number without a name here is shown as four hexadecimal digits, so 0x5064 gives "machine
    // type 0x5064"; 16 bits never need more.
    char text[40];
    std::snprintf(text, sizeof text, "machine type 0x%04X", static_cast<unsigned>(machine));
    return text;
}

} // namespace packager
