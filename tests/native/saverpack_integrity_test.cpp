// The integrity record as saverpack writes it and as `saverpack inspect`
// reads it back: the record's bytes, the 238-byte name limit, and inspect's
// report and status for packages that are whole, older, cut short, added
// to, changed, and signed (well or badly). Signatures are made by hand
// here: the security directory set and a certificate table appended, as a
// signing tool lays them out.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "packager/package_format.h"
#include "tests/native/saverpack_support.h"

namespace {

using namespace saverpack_test;

// The small fixture: the generated 4096-byte installer, so the name field
// is bytes 4096-4350 and the payload starts at 4351; the payload is the
// CRC-32C check string.
constexpr std::size_t INSTALLER_SIZE = 4096;
constexpr std::size_t PAYLOAD_START = INSTALLER_SIZE + 255;
const Bytes CHECK_PAYLOAD{'1', '2', '3', '4', '5', '6', '7', '8', '9'};

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

Bytes concat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(IntegrityRecord, SaverpackWritesItsBytesExactly) {
    const std::string longest(205, 'L'); // a module's limit: its entry's key
    for (const std::string &name : {std::string("Ocean Waves"), longest}) {
        SCOPED_TRACE(name.size());
        ScratchFolder folder;
        Bytes installer = makeInstaller();
        writeBytes(folder / "installer.exe", installer);
        // A module: its names are the longest, and its payload need
        // not be a program.
        writeBytes(folder / "check.ss", CHECK_PAYLOAD);
        RunResult run = runSaverpack(
            {"mod", "--name", name, "--installer", "installer.exe", "-o", "out.exe", "check.ss"}, folder.path());
        ASSERT_EQ(run.status, 0) << run.err;

        // Spelt out here rather than taken from the library: the name, its
        // NUL and zero fill up to byte 238, the mark, the length 9 and the
        // check value 0xE3069283, each little-endian, then the payload.
        Bytes field(name.begin(), name.end());
        field.resize(239, 0);
        const Bytes record{0x01, 0x53, 0x56, 0x52, 9, 0, 0, 0, 0, 0, 0, 0, 0x83, 0x92, 0x06, 0xE3};
        Bytes header = installer;
        std::copy_n("MOD", 3, header.begin() + 84);
        const Bytes offset{0x00, 0x10, 0x00, 0x00}; // 4096
        std::copy(offset.begin(), offset.end(), header.begin() + 90);
        Bytes expected = concat(concat(concat(header, field), record), CHECK_PAYLOAD);

        Bytes package = readBytes(folder / "out.exe");
        ASSERT_EQ(package.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(package[i], expected[i]) << "byte " << i;
        EXPECT_TRUE(package == packager::buildPackage(installer, "MOD", name, CHECK_PAYLOAD))
            << "buildPackage makes the same bytes";
    }
}

TEST(IntegrityRecord, SaverpackChecksumsPayloadsOfAnySize) {
    // The checksum is taken while the payload is copied: in pieces, across
    // the copy's windows, with a remainder.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(3 * 1024 * 1024 + 17)}) {
        SCOPED_TRACE(size);
        ScratchFolder folder;
        Bytes payload = patternBytes(size, 12);
        writeBytes(folder / "installer.exe", makeInstaller());
        writeBytes(folder / "payload.ss", payload);
        RunResult run = runSaverpack(
            {"mod", "--name", "N", "--installer", "installer.exe", "-o", "out.exe", "payload.ss"}, folder.path());
        ASSERT_EQ(run.status, 0) << run.err;
        Bytes package = readBytes(folder / "out.exe");
        ASSERT_EQ(package.size(), PAYLOAD_START + size);
        IntegrityRecord record;
        ASSERT_TRUE(readIntegrityRecord(package.data() + INSTALLER_SIZE, &record));
        EXPECT_EQ(record.payloadLength, size);
        EXPECT_EQ(record.payloadChecksum, crc32cOf(payload));
    }
}

TEST(IntegrityRecord, BuildPackageAndTheOlderLayoutDifferOnlyInTheRecord) {
    Bytes installer = makeInstaller();
    Bytes current = packager::buildPackage(installer, "MOD", "Night Sky", CHECK_PAYLOAD);
    Bytes older = packager::buildOlderPackage(installer, "MOD", "Night Sky", CHECK_PAYLOAD);
    ASSERT_EQ(current.size(), older.size());
    for (std::size_t i = 0; i < current.size(); ++i) {
        bool inRecord = i >= INSTALLER_SIZE + 239 && i < PAYLOAD_START;
        if (inRecord)
            EXPECT_EQ(older[i], 0) << "an older package has zero fill there: byte " << i;
        else
            ASSERT_EQ(current[i], older[i]) << "byte " << i;
    }
    // A name the record leaves no room for can only be an older package's.
    const std::string tooLong(239, 'n');
    EXPECT_TRUE(packager::buildPackage(installer, "SCR", tooLong, CHECK_PAYLOAD) ==
                packager::buildOlderPackage(installer, "SCR", tooLong, CHECK_PAYLOAD));
}

// A signature as signing tools append it: zero padding to the next 8-byte
// boundary, then the certificate table, which the security directory names.
// `directory` overrides the offset and size written there.
struct Signing {
    std::size_t tableSize = 1000;
    std::optional<std::uint32_t> offset; // default: where the table begins
    std::optional<std::uint32_t> size;   // default: tableSize
};

Bytes signPackage(Bytes package, const Signing &signing = {}) {
    package.resize((package.size() + 7) / 8 * 8, 0);
    auto tableAt = static_cast<std::uint32_t>(package.size());
    Bytes table = patternBytes(signing.tableSize, 77);
    // The table's own header: its length, revision 2.0, PKCS#7 signed data.
    for (int i = 0; i < 4 && signing.tableSize >= 8; ++i)
        table[i] = static_cast<unsigned char>(signing.tableSize >> (8 * i));
    if (signing.tableSize >= 8)
        table[4] = 0x00, table[5] = 0x02, table[6] = 0x02, table[7] = 0x00;
    package = concat(package, table);
    setSecurityDirectory(package, signing.offset.value_or(tableAt),
                         signing.size.value_or(static_cast<std::uint32_t>(signing.tableSize)));
    return package;
}

std::string report(const std::string &name, std::size_t payloadSize, const std::string &sha256,
                   const std::string &integrity, const std::string &signature) {
    return "kind:           SCR (screen saver)\nname:           " + name +
           "\npublisher:      none\nversion:        none\npayload offset: 4096\npayload size:   " +
           std::to_string(payloadSize) + "\npayload sha256: " + sha256 + "\nintegrity:      " + integrity +
           "\nsignature:      " + signature + "\npayload signed: no (the payload is not a Windows program)\n";
}

std::string recorded(const Bytes &payload) {
    return "recorded " + std::to_string(payload.size()) + " bytes, CRC-32C " + hex32(crc32cOf(payload)) +
           "; the payload matches";
}

const char *const NO_RECORD = "no integrity record (an older package: its payload cannot be checked)";

struct InspectCase {
    const char *what;
    Bytes package;
    int status;
    // With status 0 what it prints; with status 1 the reason, which follows
    // "saverpack: error: 'p.exe' " on standard error.
    std::string text;
};

RunResult inspect(const Bytes &package) {
    ScratchFolder folder;
    writeBytes(folder / "p.exe", package);
    Snapshot before = snapshot(folder.path());
    RunResult run = runSaverpack({"inspect", "p.exe"}, folder.path());
    EXPECT_EQ(snapshot(folder.path()), before) << "inspect writes nothing";
    return run;
}

void expectReport(const InspectCase &c) {
    SCOPED_TRACE(c.what);
    RunResult run = inspect(c.package);
    EXPECT_EQ(run.status, c.status);
    if (c.status == 0) {
        EXPECT_EQ(run.out, c.text);
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "saverpack: error: 'p.exe' " + c.text + "\n");
    }
}

const std::string DAMAGED = "is a damaged package: ";

Bytes withByte(Bytes bytes, std::size_t at, unsigned char value) {
    bytes.at(at) = value;
    return bytes;
}

Bytes resized(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

TEST(Inspect, ReportsTheRecordAndRefusesWhatDoesNotMatchIt) {
    const Bytes installer = makeInstaller();
    const Bytes package = packager::buildPackage(installer, "SCR", "Ocean Waves", CHECK_PAYLOAD);
    const std::size_t end = PAYLOAD_START + CHECK_PAYLOAD.size(); // 4360
    Bytes flipped = CHECK_PAYLOAD;
    flipped[4] ^= 0x20;
    Bytes nameIntoRecord = package;
    std::fill_n(nameIntoRecord.begin() + INSTALLER_SIZE, 239, 'n');

    const InspectCase cases[] = {
        {"whole, with the record", package, 0,
         report("Ocean Waves", 9, sha256Of(CHECK_PAYLOAD), "recorded 9 bytes, CRC-32C 0xE3069283; the payload matches",
                "none")},
        {"older, without the record", packager::buildOlderPackage(installer, "SCR", "Ocean Waves", CHECK_PAYLOAD), 0,
         report("Ocean Waves", 9, sha256Of(CHECK_PAYLOAD), NO_RECORD, "none")},
        {"older, with bytes added: all payload, as ever",
         concat(packager::buildOlderPackage(installer, "SCR", "Ocean Waves", CHECK_PAYLOAD), {0xAA}), 0,
         report("Ocean Waves", 10, sha256Of(concat(CHECK_PAYLOAD, {0xAA})), NO_RECORD, "none")},
        {"cut short by one byte", resized(package, end - 1), 1,
         DAMAGED + "it is cut short: its integrity record gives a payload of 9 bytes, but only 8 bytes follow the name "
                   "field"},
        {"cut short to the name field", resized(package, PAYLOAD_START), 1,
         DAMAGED + "it is cut short: its integrity record gives a payload of 9 bytes, but only 0 bytes follow the name "
                   "field"},
        {"one byte added", concat(package, {0}), 1,
         DAMAGED + "1 byte follows its payload's end at byte 4360 (by its integrity record), and it is not signed: "
                   "bytes were added after it was packed"},
        {"a kilobyte added", concat(package, patternBytes(1024, 3)), 1,
         DAMAGED + "1024 bytes follow its payload's end at byte 4360 (by its integrity record), and it is not "
                   "signed: bytes were added after it was packed"},
        {"a payload byte flipped", concat(resized(package, PAYLOAD_START), flipped), 1,
         DAMAGED + "its payload's CRC-32C is " + hex32(crc32cOf(flipped)) +
             ", but its integrity record gives 0xE3069283: the payload or the record has changed since it was "
             "packed"},
        {"the recorded checksum changed", withByte(package, INSTALLER_SIZE + 251, 0x84), 1,
         DAMAGED + "its payload's CRC-32C is 0xE3069283, but its integrity record gives 0xE3069284: the payload or "
                   "the record has changed since it was packed"},
        {"the recorded length one less", withByte(package, INSTALLER_SIZE + 243, 8), 1,
         DAMAGED + "1 byte follows its payload's end at byte 4359 (by its integrity record), and it is not signed: "
                   "bytes were added after it was packed"},
        {"the name runs into the record", nameIntoRecord, 1,
         DAMAGED + "its name field has no NUL before its integrity record (in bytes 0-238)"},
    };
    for (const InspectCase &c : cases)
        expectReport(c);
}

TEST(Inspect, ASignedPackageKeepsItsPayloadBeforeTheTable) {
    // Payloads of 9 to 16 bytes end at 4360 to 4367: every padding from 0
    // to 7 bytes before the table.
    const Bytes installer = makeInstaller();
    for (std::size_t size = 9; size <= 16; ++size) {
        Bytes payload = patternBytes(size, static_cast<unsigned>(size));
        std::size_t end = PAYLOAD_START + size;
        std::size_t padding = (8 - end % 8) % 8;
        SCOPED_TRACE(padding);
        Bytes package = signPackage(packager::buildPackage(installer, "SCR", "Ocean Waves", payload));
        std::string signature = "certificate table at byte " + std::to_string(end + padding) +
                                ", 1000 bytes; the payload ends before it, at byte " + std::to_string(end) + ", then " +
                                std::to_string(padding) + (padding == 1 ? " zero byte" : " zero bytes") + " of padding";
        expectReport(
            {"signed", package, 0, report("Ocean Waves", size, sha256Of(payload), recorded(payload), signature)});
    }
}

TEST(Inspect, RefusesASignatureThatDoesNotFitTheRecord) {
    const Bytes installer = makeInstaller();
    // 10 bytes: the payload ends at 4361, the table begins at 4368 after 7
    // bytes of padding, and the file ends at 5368.
    const Bytes payload = patternBytes(10, 4);
    const Bytes unsignedPackage = packager::buildPackage(installer, "SCR", "Ocean Waves", payload);
    const Bytes good = signPackage(unsignedPackage);
    ASSERT_EQ(good.size(), 5368u);
    Signing pastTheEnd;
    pastTheEnd.size = 1001;
    Signing farOutside;
    farOutside.offset = 0x7FFFFFF8;
    Signing intoThePayload;
    intoThePayload.offset = 4360;
    intoThePayload.size = 1008;
    Signing overThePayloadAndName;
    overThePayloadAndName.offset = 4096;
    overThePayloadAndName.size = 5368 - 4096;
    Signing empty;
    empty.size = 0;

    // A table that lies one boundary later, with zero bytes before it.
    Bytes late = resized(unsignedPackage, 4376);
    late = concat(late, patternBytes(992, 5));
    setSecurityDirectory(late, 4376, 992);

    const std::string table = "its certificate table (1000 bytes at byte 4368)";
    const InspectCase cases[] = {
        {"a non-zero byte in the padding", withByte(good, 4365, 1), 1,
         DAMAGED + "the padding (7 bytes) between its payload's end at byte 4361 and " + table + " is not all zero"},
        {"the table runs past the end of the file", signPackage(unsignedPackage, pastTheEnd), 1,
         DAMAGED + "its certificate table (1001 bytes at byte 4368) runs past the end of the file (5368 bytes)"},
        {"the table lies outside the file", signPackage(unsignedPackage, farOutside), 1,
         DAMAGED + "its certificate table (1000 bytes at byte 2147483640) runs past the end of the file (5368 "
                   "bytes)"},
        {"the table begins inside the payload", signPackage(unsignedPackage, intoThePayload), 1,
         DAMAGED + "its certificate table (1008 bytes at byte 4360) overlaps its payload, which ends at byte 4361 by "
                   "its integrity record"},
        {"the table covers the name field and the payload", signPackage(unsignedPackage, overThePayloadAndName), 1,
         DAMAGED + "its certificate table (1272 bytes at byte 4096) overlaps its payload, which ends at byte 4361 by "
                   "its integrity record"},
        {"the table one boundary late", late, 1,
         DAMAGED + "its certificate table (992 bytes at byte 4376) does not begin at byte 4368, the first 8-byte "
                   "boundary after its payload's end at byte 4361 (by its integrity record)"},
        {"bytes added after the table", concat(good, {0, 0, 0, 0, 0, 0, 0, 0}), 1,
         DAMAGED + table + " ends at byte 5368, before the end of the file (5376 bytes): bytes were added after it"},
        {"an empty table", signPackage(unsignedPackage, empty), 1,
         DAMAGED + "its security directory names an empty certificate table at byte 4368"},
    };
    for (const InspectCase &c : cases)
        expectReport(c);
}

TEST(Inspect, AnOlderSignedPackageEndsItsPayloadWhereTheTableBegins) {
    const Bytes installer = makeInstaller();
    const Bytes payload = patternBytes(10, 4); // ends at 4361: 7 bytes of padding
    const Bytes older = packager::buildOlderPackage(installer, "SCR", "Ocean Waves", payload);
    Bytes signedOlder = signPackage(older);
    // The padding cannot be told from the payload's own bytes: it stays in.
    Bytes withPadding = resized(payload, payload.size() + 7);

    // A security directory that names bytes from inside the name field to
    // the end: not a table after the name field, so all of it is payload.
    Bytes intoTheName = older;
    Bytes tail = patternBytes(100, 8);
    intoTheName = concat(intoTheName, tail);
    setSecurityDirectory(intoTheName, 4300, static_cast<std::uint32_t>(intoTheName.size() - 4300));

    const InspectCase cases[] = {
        {"older and signed", signedOlder, 0,
         report("Ocean Waves", 17, sha256Of(withPadding), NO_RECORD,
                "certificate table at byte 4368, 1000 bytes; the payload ends before it, at byte 4368 (any padding "
                "before the table counts as payload)")},
        {"older, with a directory into the name field", intoTheName, 0,
         report("Ocean Waves", 110, sha256Of(concat(payload, tail)), NO_RECORD,
                "the security directory names 161 bytes at byte 4300, not a certificate table that ends the file "
                "after the name field; the payload runs to the end of the file")},
    };
    for (const InspectCase &c : cases)
        expectReport(c);
}

} // namespace
