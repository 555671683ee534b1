// What a package holds after its name, end to end: the integrity record
// catches a package that was cut short, grown or changed; a package signed
// after packing installs its payload without the signature; an older package
// without the record installs as it always did.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/tools/ui_driver.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

// Milliseconds for a single wait, not for a whole test.
constexpr DWORD TIMEOUT = 15000;
// Compared as a whole, so a new wording in the installer must be followed here and in
// module_test.cpp, which spells out the same text.
const char DAMAGED[] = "This installation package is damaged and cannot be installed. Please download it again.";

// Overwrites bytes that must already exist, lowest byte first: 0x1234 with a count of 4 is stored
// as 34 12 00 00. Higher bytes that do not fit the count are dropped.
void putLittleEndian(Bytes &bytes, size_t at, uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The built installer's security directory entry: PE32+ headers, the fifth
// data directory.
size_t securityEntry(const Bytes &package) {
    // Offset 60 of an executable holds the file offset of its PE headers.
    uint32_t headers = 0;
    std::memcpy(&headers, &package[60], 4);
    // 4 bytes of signature, 20 of file header and 112 of optional header come before the data
    // directories, and four entries of 8 bytes before the fifth: 168 in all. Headers at 128 put
    // the entry at 296.
    return headers + 4 + 20 + 112 + 4 * 8;
}

// The payload is a copy of the recorder, so an installed saver that is started writes a line to
// the log, and an empty log shows that nothing ran.
class Integrity : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("integrity");
        windows = e2e::windowsDirectory();
        installer = e2e::installerBytes();
        payload = e2e::recorderBytes();
        // Bytes after an executable's own content do not keep it from running. They show whether
        // the end of the payload is installed too.
        std::string marker = "-- appended payload bytes --";
        payload.insert(payload.end(), marker.begin(), marker.end());
        target = windows + "\\Ocean Waves.scr";
        // A saver left by an interrupted run would otherwise pass for one installed by this test.
        e2e::removeFile(target);
    }
    void TearDown() override { e2e::removeFile(target); }

    // A package with the integrity record, as saverpack writes it.
    Bytes recordedPackage() { return packager::buildPackage(installer, "SCR", "Ocean Waves", payload); }
    // The same, signed the way a signing tool signs: zero padding to an
    // 8-byte boundary, the table, and the security directory naming it.
    Bytes signedPackage() {
        // The table must begin at a multiple of 8, so the package is filled up first: 1001 bytes
        // become (1001 + 7) / 8 * 8 = 1008.
        Bytes package = recordedPackage();
        package.resize((package.size() + 7) / 8 * 8, 0);
        // The entry's first half is the table's file offset, which is the package's size at this
        // moment. It must be written before the table is appended.
        putLittleEndian(package, securityEntry(package), package.size(), 4);
        // The entry's second half is the table's size and must agree with the 64 bytes inserted
        // below. Those are mere filler, not a real signature.
        putLittleEndian(package, securityEntry(package) + 4, 64, 4);
        package.insert(package.end(), 64, 0x5A);
        return package;
    }
    std::string writeAndStart(const Bytes &package, uidriver::Process *process) {
        std::string path = folder + "\\Saver Setup.exe";
        e2e::writeBytes(path, package);
        // Comes before the start, so that the installer and what it starts inherit this log's
        // name.
        log = e2e::startRecording(folder);
        *process = uidriver::startAsExplorer(path);
        return path;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void expectDamagedBox(HWND box) {
        ASSERT_NE(box, nullptr) << "no box";
        EXPECT_EQ(uidriver::messageBoxText(box), DAMAGED);
        uidriver::pressButton(box, IDOK);
    }
    void expectNothingStarted() {
        Sleep(300); // anything started would have written its line by now
        EXPECT_TRUE(e2e::recorded(log).empty()) << "something was started";
    }

    std::string folder, windows, target, log;
    Bytes installer, payload;
};

TEST_F(Integrity, DamageFoundBeforeTheDialogShowsTheBoxAndChangesNothing) {
    const size_t nameField = installer.size();
    struct Case {
        const char *what;
        std::function<Bytes()> make;
    };
    const Case cases[] = {
        {"cut inside the payload",
         [&] {
             Bytes p = recordedPackage();
             p.resize(p.size() - 1000);
             return p;
         }},
        {"cut inside the name field",
         [&] {
             Bytes p = recordedPackage();
             p.resize(nameField + 200);
             return p;
         }},
        {"bytes appended to an unsigned package",
         [&] {
             Bytes p = recordedPackage();
             p.push_back(0);
             return p;
         }},
        {"cut inside the certificate table",
         [&] {
             Bytes p = signedPackage();
             p.resize(p.size() - 10);
             return p;
         }},
        {"a security directory that points outside the file",
         [&] {
             Bytes p = signedPackage();
             putLittleEndian(p, securityEntry(p), p.size() + 8, 4);
             return p;
         }},
        {"a security directory that points into the payload",
         [&] {
             Bytes p = signedPackage();
             putLittleEndian(p, securityEntry(p), nameField + 512, 4);
             return p;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Snapshot windowsBefore = e2e::snapshot(windows);
        uidriver::Process process;
        writeAndStart(c.make(), &process);
        HWND box = uidriver::waitForDialog(process, TIMEOUT);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(uidriver::hasItem(box, 1018)) << "the INSTALL dialog was shown";
        expectDamagedBox(box);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
        expectNothingStarted();
        EXPECT_EQ(e2e::snapshot(windows), windowsBefore);
    }
}

TEST_F(Integrity, AChangedPayloadIsFoundAfterInstallAndTheOldFileStays) {
    // A single bit in the middle of the payload is flipped. Sizes and offsets still fit, so only a
    // check of the contents can find it.
    Bytes package = recordedPackage();
    package[installer.size() + 255 + payload.size() / 2] ^= 0x01;
    Bytes old = {'o', 'l', 'd'};
    e2e::writeBytes(target, old);
    // Taken once the old saver is in place, so its size and write time are part of the comparison.
    e2e::Snapshot windowsBefore = e2e::snapshot(windows);
    uidriver::Process process;
    writeAndStart(package, &process);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(uidriver::itemText(dialog, 1018), "Ocean Waves") << "the check comes with the copy";
    uidriver::pressButton(dialog, IDOK);
    // This box belongs to the write step, a second process, so waiting on the first run's own
    // windows would not find it.
    expectDamagedBox(e2e::waitForWriteStepWindow(process.id, TIMEOUT));
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    expectNothingStarted();
    EXPECT_EQ(e2e::readBytes(target), old);
    EXPECT_EQ(e2e::snapshot(windows), windowsBefore) << "no temporary file left";
}

TEST_F(Integrity, PackagesThatInstallTheirPayloadExactly) {
    Bytes older = packager::buildOlderPackage(installer, "SCR", "Ocean Waves", payload);
    struct Case {
        const char *what;
        Bytes package;
    };
    const Case cases[] = {
        {"with the record", recordedPackage()},
        {"with the record, signed", signedPackage()},
        {"an older package: zero fill after the name", older},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uidriver::Process process;
        writeAndStart(c.package, &process);
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        ASSERT_NE(dialog, nullptr);
        uidriver::pressButton(dialog, IDOK);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
        // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of both
        // files.
        EXPECT_TRUE(e2e::readBytes(target) == payload);
        // Lets the installed saver write its line before its file is removed and the next case
        // turns to a new log.
        e2e::waitForRecorded(log, 1, 10000);
        // The next case has to create the file itself; a copy left here would hide an install that
        // wrote nothing.
        e2e::removeFile(target);
    }
}

// Made by the signing fixture: a screen saver signed with osslsigncode,
// packed by saverpack.exe, and the package signed too.
TEST_F(Integrity, APackageSignedWithOsslsigncodeInstallsTheSignedSaverUnchanged) {
    const std::string signing = SIGNING_DIR;
    Bytes signedSaver = e2e::readBytes(signing + "\\signed-saver.scr");
    ASSERT_FALSE(signedSaver.empty()) << "the signing fixture did not run";
    std::string path = windows + "\\Signed Saver.scr";
    // This saver has another name than `target`, so SetUp and TearDown do not remove it.
    e2e::removeFile(path);
    std::string package = folder + "\\Signed Saver Setup.exe";
    e2e::writeBytes(package, e2e::readBytes(signing + "\\signed-package.exe"));
    log = e2e::startRecording(folder);
    uidriver::Process process = uidriver::startAsExplorer(package);
    HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(uidriver::itemText(dialog, 1018), "Signed Saver");
    uidriver::pressButton(dialog, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    Bytes installed = e2e::readBytes(path);
    // The message gives both sizes, which tells a cut or grown file from one with changed bytes.
    EXPECT_TRUE(installed == signedSaver) << "installed " << installed.size() << " bytes of " << signedSaver.size();
    // The next test step verifies the installed copy's signature.
    e2e::writeBytes(signing + "\\installed.scr", installed);
    e2e::waitForRecorded(log, 1, 10000);
    e2e::removeFile(path);
}

} // namespace
