// What the route tests share: packages made by the packager library from a
// stand-in installer, read by the container reader as runInstaller reads
// them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bounded_text.h"
#include "core/container.h"
#include "core/player_record_fields.h"
#include "core/route_outcome.h"
#include "installer/run_installer.h"
#include "packager/package_format.h"
#include "steps/write_step.h"
#include "tests/native/fake_system.h"

namespace route_test {

using fake::Bytes;
using Journal = std::vector<std::string>;

constexpr std::size_t STUB_SIZE = 400;
constexpr std::size_t STUB_PE_HEADERS = 0x80;
// The security directory's entry in PE32+ headers: the signature, the file
// header, 112 bytes of the optional header, four directories before it.
constexpr std::size_t STUB_SECURITY_ENTRY = STUB_PE_HEADERS + 4 + 20 + 112 + 4 * 8;

inline void putLittleEndian(Bytes &bytes, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A stand-in installer: "MZ", the PE headers' offset at 60, and PE32+
// headers with 16 data directories at 0x80, all of them empty.
inline Bytes stubInstaller() {
    Bytes stub(STUB_SIZE, 0);
    stub[0] = 'M';
    stub[1] = 'Z';
    putLittleEndian(stub, 60, STUB_PE_HEADERS, 4);
    std::memcpy(&stub[STUB_PE_HEADERS], "PE\0\0", 4);
    putLittleEndian(stub, STUB_PE_HEADERS + 4 + 16, 240, 2);  // optional header size
    putLittleEndian(stub, STUB_PE_HEADERS + 24, 0x20B, 2);    // PE32+
    putLittleEndian(stub, STUB_PE_HEADERS + 24 + 108, 16, 4); // directories
    return stub;
}

enum class Record { With, Without };

// The stand-in installer packed as saverpack packs it (with the integrity
// record), or as it did before the record.
inline Bytes buildTestPackage(const char *tag, const std::string &name, const Bytes &payload,
                              Record record = Record::With) {
    return record == Record::With ? packager::buildPackage(stubInstaller(), tag, name, payload)
                                  : packager::buildOlderPackage(stubInstaller(), tag, name, payload);
}

// Signs the package as a signing tool does: zero bytes up to an 8-byte
// boundary, the certificate table, and the security directory naming it.
inline void appendSignature(Bytes &package, const Bytes &certificate) {
    package.resize((package.size() + 7) / 8 * 8, 0);
    putLittleEndian(package, STUB_SECURITY_ENTRY, package.size(), 4);
    putLittleEndian(package, STUB_SECURITY_ENTRY + 4, certificate.size(), 4);
    package.insert(package.end(), certificate.begin(), certificate.end());
}

// The write step's ends in the journal.
inline std::string writeStepStatus(unsigned status) {
    return "write step status " + std::to_string(status);
}
const std::string STEP_WRITTEN = writeStepStatus(WRITE_STEP_WRITTEN);
const std::string STEP_CANCELLED = writeStepStatus(WRITE_STEP_CANCELLED);
const std::string STEP_DAMAGED = writeStepStatus(WRITE_STEP_DAMAGED);
const std::string STEP_NO_PLAYER = writeStepStatus(WRITE_STEP_NO_PLAYER);

// Where the route tests' package lies: the write step opens it from there.
constexpr char PACKAGE_PATH[] = "C:\\Downloads\\Ocean Waves Setup.exe";

// A package and its checked header, as runInstaller hands them to a route:
// the package is the fake system's open package file, and the file at
// PACKAGE_PATH, the own path, for the write step.
struct Package {
    Bytes bytes;
    ContainerHeader header;
};

inline Package makePackage(const char *tag, const std::string &name, const Bytes &payload,
                           Record record = Record::With) {
    Package package{buildTestPackage(tag, name, payload, record), {}};
    EXPECT_EQ(readContainerHeader(package.bytes.data(), package.bytes.size(), &package.header), ContainerStatus::Valid);
    fake::system().package = package.bytes;
    fake::system().packageOpen = true;
    fake::system().files[PACKAGE_PATH] = package.bytes;
    fake::system().packagePath = PACKAGE_PATH;
    fake::system().packageIdentity = fake::identityOf(PACKAGE_PATH);
    copyText(run.route.ownPath, PACKAGE_PATH);
    return package;
}

inline Bytes payloadOf(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

// A player's record: patterned bytes, the folder, and an older module path
// with more patterned bytes behind its NUL.
inline Bytes playerRecordWith(const std::string &playerDirectory) {
    Bytes record(PLAYER_RECORD_SIZE);
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<unsigned char>(i * 7 + 1);
    std::memcpy(&record[PLAYER_DIRECTORY_OFFSET], playerDirectory.c_str(), playerDirectory.size() + 1);
    const char old[] = "C:\\Player\\An older module with a longer name.ss";
    std::memcpy(&record[MODULE_PATH_OFFSET], old, sizeof old);
    return record;
}

// A fresh fake system for each test.
class RouteTest : public testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    fake::System &sys() { return fake::system(); }
};

} // namespace route_test
