// What the saverpack tests share: a scratch folder, a small generated
// installer image, running the saverpack program, and folder snapshots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "packager/package_format.h"

namespace saverpack_test {

namespace fs = std::filesystem;
using packager::Bytes;

// A minimal PE image of the shape the MinGW linker makes: MZ header, the
// usual DOS stub with its message at byte 78, "PE\0\0" at 0x80, a file and
// an optional header, and a body of patterned bytes up to `size`.
struct PeShape {
    std::size_t size = 4096;
    bool pe32Plus = true;
    std::uint32_t checksum = 0;
    std::uint32_t certificateOffset = 0;
    std::uint32_t certificateSize = 0;
    std::uint32_t directoryCount = 16;
    unsigned char pattern = 1; // tells installers apart
};
Bytes makeInstaller(const PeShape &shape = {});

// Points the PE header's security directory (data directory 4) of a package
// or installer image made by makeInstaller at `offset` and `size`, as
// signing does; the certificate table itself is the caller's to append.
void setSecurityDirectory(Bytes &image, std::uint32_t offset, std::uint32_t size);

// CRC-32C computed bit by bit: the tests' own reference, independent of the
// core's table and of the processor's instruction.
std::uint32_t crc32cOf(const Bytes &bytes);

// A new empty folder, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

Bytes readBytes(const fs::path &path);
void writeBytes(const fs::path &path, const Bytes &bytes);
Bytes patternBytes(std::size_t size, unsigned seed);
// Patterned bytes that pass for an x64 Windows program, as a screen saver's
// payload must: "MZ", e_lfanew 0x40, "PE\0\0" there and a file header
// for x64 that is no DLL's. At least 88 bytes.
Bytes programBytes(std::size_t size, unsigned seed);

struct RunResult {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The payload's SHA-256 in lower-case hexadecimal, as inspect shows it.
std::string sha256Of(const Bytes &bytes);

// What inspect shows for a package that saverpack made (with the record,
// not signed), with `details` or none. The checksum is spelt out by the
// tests' own reference.
std::string inspectText(const std::string &tag, const std::string &name, std::size_t offset, const Bytes &payload,
                        bool program, const packager::Details &details = {});

// Runs `program` (the built saverpack by default) with `arguments` in
// `folder`, and waits for it. A `fileSizeLimit` makes every write past that
// many bytes of a file fail (EFBIG), as a full disk would.
RunResult runSaverpack(const std::vector<std::string> &arguments, const fs::path &folder,
                       const fs::path &program = SAVERPACK_EXE, std::uint64_t fileSizeLimit = 0);

// Each entry of a folder, recursively: its kind, size, and for files of up
// to 1 MiB the contents. Equal snapshots: nothing was created, changed or
// removed.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path &folder);

} // namespace saverpack_test
