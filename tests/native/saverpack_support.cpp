// What the saverpack tests share.
#include "tests/native/saverpack_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "packager/sha256.h"

namespace saverpack_test {

namespace {

// Little-endian, as PE headers store numbers: 0x8664 becomes 64 86. There is no bounds check, so
// the caller must make sure that at + 1 lies inside the bytes.
void put16(Bytes &bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Lowest byte first, so 0x1000 becomes 00 10 00 00. The caller must leave room for four bytes.
void put32(Bytes &bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Binary mode keeps each byte as written. A file that cannot be opened gives an empty string, not
// a test failure.
std::string readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Uses the packager's own Sha256, so it does not check that class; the published vectors in
// saverpack_sha256_test.cpp do.
std::string sha256Of(const Bytes &bytes) {
    packager::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return packager::toHex(hash.finish());
}

// The full report for an unsigned package whose record matches its payload. Tests compare it
// whole, so a change to inspect's wording or column widths must be made here too.
std::string inspectText(const std::string &tag, const std::string &name, std::size_t offset, const Bytes &payload,
                        bool program, const packager::Details &details) {
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "0x%08X", static_cast<unsigned>(crc32cOf(payload)));
    auto orNone = [](const std::string &text) { return text.empty() ? std::string("none") : text; };
    return "kind:           " + tag + (tag == "SCR" ? " (screen saver)" : " (player module)") +
           "\nname:           " + name + "\npublisher:      " + orNone(details.publisher) +
           "\nversion:        " + orNone(details.version) + "\npayload offset: " + std::to_string(offset) +
           "\npayload size:   " + std::to_string(payload.size()) + "\npayload sha256: " + sha256Of(payload) +
           "\nintegrity:      recorded " + std::to_string(payload.size()) + " bytes, CRC-32C " + checksum +
           "; the payload matches\nsignature:      none\npayload signed: no" +
           (program ? "" : " (the payload is not a Windows program)") + "\n";
}

// Builds a header of 0x200 bytes with no sections, followed by a pattern. It has the fields of a
// PE file but is not meant to run. A shape smaller than the header is raised to 0x200 bytes.
Bytes makeInstaller(const PeShape &shape) {
    const std::size_t headerEnd = 0x200;
    Bytes image(std::max(shape.size, headerEnd), 0);
    image[0] = 'M';
    image[1] = 'Z';
    put16(image, 2, 0x90); // bytes on the last page
    put16(image, 4, 3);    // pages
    put16(image, 8, 4);    // header paragraphs
    put16(image, 12, 0xFFFF);
    put16(image, 16, 0xB8);
    put16(image, 24, 0x40); // relocation table
    put32(image, 60, 0x80); // e_lfanew
    const unsigned char stubCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                                      0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    std::memcpy(image.data() + 64, stubCode, sizeof stubCode);
    // Starts right after the 14 bytes of stub code (64 + 14 = 78) and ends at 121, before the PE
    // header at 128. A package's kind (byte 84) and payload offset (byte 90) are written over part
    // of this text.
    const char message[] = "This program cannot be run in DOS mode.\r\r\n$";
    std::memcpy(image.data() + 78, message, sizeof message - 1);

    const std::size_t pe = 0x80;
    std::memcpy(image.data() + pe, "PE\0\0", 4);
    const std::size_t file = pe + 4;
    put16(image, file, 0x8664);
    // Room for 16 directories of 8 bytes whatever directoryCount says: 112 + 128 = 240 bytes for
    // PE32+, 96 + 128 = 224 for PE32.
    std::uint16_t optionalSize = static_cast<std::uint16_t>((shape.pe32Plus ? 112 : 96) + 8 * 16);
    put16(image, file + 16, optionalSize);
    put16(image, file + 18, 0x0022);
    const std::size_t optional = file + 20;
    put16(image, optional, shape.pe32Plus ? 0x20B : 0x10B);
    put32(image, optional + 32, 0x1000); // section alignment
    put32(image, optional + 36, 0x200);  // file alignment
    put32(image, optional + 60, headerEnd);
    put32(image, optional + 64, shape.checksum);
    put16(image, optional + 68, 2); // GUI
    // PE32+ has wider address and size fields before the directory count, which puts it 16 bytes
    // later than in PE32.
    std::size_t countField = shape.pe32Plus ? 108 : 92;
    put32(image, optional + countField, shape.directoryCount);
    // The security directory is entry 4, so four entries of 8 bytes are skipped. For PE32+ that is
    // 152 + 108 + 4 + 32 = byte 296. It is written even when directoryCount is too small to
    // include it.
    std::size_t certificate = optional + countField + 4 + 8 * 4;
    put32(image, certificate, shape.certificateOffset);
    put32(image, certificate + 4, shape.certificateSize);

    // Filling the body with changing bytes rather than zeros makes a shifted or lost piece show up
    // in a comparison.
    for (std::size_t i = headerEnd; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(i * 31 + shape.pattern);
    return image;
}

// Finds the entry from the image's own headers, so it works on whole packages of either PE format.
// The offset is a position in the file, not a memory address. Nothing is validated, and only the
// low two bytes of the PE header's offset are read, so that header must start below 65536.
void setSecurityDirectory(Bytes &image, std::uint32_t offset, std::uint32_t size) {
    std::size_t pe = std::size_t(image[60]) | std::size_t(image[61]) << 8;
    std::size_t optional = pe + 4 + 20;
    bool pe32Plus = image[optional] == 0x0B && image[optional + 1] == 0x02;
    std::size_t entry = optional + (pe32Plus ? 108 : 92) + 4 + 8 * 4;
    put32(image, entry, offset);
    put32(image, entry + 4, size);
}

// Works bit by bit and apart from the packager's code, so the two can be checked against each
// other. The text "123456789" gives 0xE3069283, and no bytes at all give 0.
std::uint32_t crc32cOf(const Bytes &bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0x82F63B78 : crc >> 1;
    }
    return ~crc;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X's in this string itself, so afterwards it holds the real folder's
    // name.
    std::string pattern = (fs::temp_directory_path() / "saverpack-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a scratch folder: " << std::strerror(errno);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A test may have taken rights away from the folder, which would stop its removal. Errors go
    // to the error code because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

// EXPECT is used because GoogleTest's ASSERT cannot stand in a function that returns a value. The
// caller therefore goes on after a failed read.
Bytes readBytes(const fs::path &path) {
    Bytes bytes;
    EXPECT_TRUE(packager::readFile(path.string(), &bytes)) << path;
    return bytes;
}

// A failed ASSERT leaves only this function; the calling test is marked as failed but continues.
void writeBytes(const fs::path &path, const Bytes &bytes) {
    ASSERT_TRUE(packager::writeFile(path.string(), bytes)) << path;
}

// The same size and seed give the same bytes on each run, and a shorter result is the start of a
// longer one. Unsigned arithmetic wraps by design, and the top byte is taken because the low bits
// of such a generator repeat soon. Seed 0 starts from state 1, and its first byte is 0x3C.
Bytes patternBytes(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// Enough of a PE header to pass for an x64 program, with pattern bytes elsewhere. The last field
// written ends at 0x58, so a smaller size is raised to that and the result can be longer than
// asked.
Bytes programBytes(std::size_t size, unsigned seed) {
    Bytes bytes = patternBytes(std::max<std::size_t>(size, 0x58), seed);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put32(bytes, 60, 0x40);
    std::memcpy(bytes.data() + 0x40, "PE\0\0", 4);
    put16(bytes, 0x44, 0x8664); // x64
    put16(bytes, 0x56, 0x0022); // an executable, not a DLL
    return bytes;
}

RunResult runSaverpack(const std::vector<std::string> &arguments, const fs::path &folder, const fs::path &program,
                       std::uint64_t fileSizeLimit) {
    // The captured output goes outside `folder`, whose snapshot it would change.
    ScratchFolder capture;
    fs::path outPath = capture / "stdout";
    fs::path errPath = capture / "stderr";
    // All strings are in place before their pointers are taken; adding one later could move them
    // and leave the pointers dangling.
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char *> pointers;
    for (std::string &argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        // Zero means no limit. The limit outlasts execv and also covers the captured output files.
        if (fileSizeLimit != 0) {
            rlimit limit{fileSizeLimit, fileSizeLimit};
            // Ignored, the signal stays ignored in the program, whose write
            // then fails instead of killing it.
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        // This runs after chdir and does not search PATH, so a relative program path would be
        // looked up inside the folder.
        execv(pointers[0], pointers.data());
        // Reached only when execv fails. _exit keeps the child from running the test program's
        // exit handlers or flushing its buffers a second time; 126 marks a failed set-up instead.
        _exit(127);
    }
    RunResult result;
    int status = 0;
    // The fork is checked first, because waitpid with -1 would wait for any child.
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "cannot run " << program;
        return result;
    }
    // A program killed by a signal gives -1, which no exit status (0 to 255) can equal.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

// Describes each entry below the folder by its relative name, so two snapshots differ when
// something is added, removed or changed. Times and permissions are not recorded.
Snapshot snapshot(const fs::path &folder) {
    Snapshot entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        // The link itself is looked at, not its target, so a symbolic link is recorded by its
        // kind.
        fs::file_status status = entry.symlink_status();
        if (fs::is_regular_file(status)) {
            std::uintmax_t size = entry.file_size();
            std::string described = "file " + std::to_string(size);
            // Above 1 MiB only the size is kept, so a change that leaves a larger file's size the
            // same does not show.
            if (size <= (1u << 20))
                described += " " + readText(entry.path());
            entries[name] = described;
        } else {
            entries[name] = "kind " + std::to_string(static_cast<int>(status.type()));
        }
    }
    return entries;
}

} // namespace saverpack_test
