// The file layer under the package writer: copies that take exactly what
// they are asked for, checksum exactly that, and notice a short input (also
// one cut short during the copy), exclusive creation, and file
// identity across spellings of a path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "core/crc32c.h"
#include "packager/file_io.h"
#include "tests/native/saverpack_support.h"

namespace {

using namespace saverpack_test;

// Without a checksum, and with one taken on the way.
const bool CHECKSUMMED[] = {false, true};

std::string describe(bool checksummed) {
    return checksummed ? "with a checksum" : "without a checksum";
}

std::uint32_t crcOf(const unsigned char *data, std::size_t size) {
    return crc32cExtendPortable(0, data, size);
}

// From where the source was left, in pieces that do not line up with the
// buffer, into a pipe (40,000 bytes fit in its
// buffer, so nothing has to read them meanwhile) and into a file. The
// checksum covers exactly the bytes copied, carried from one call to the
// next.
TEST(FileCopy, CopiesExactlyTheBytesAskedFor) {
    const Bytes data = patternBytes((5 << 20) + 123, 3);
    const std::uint32_t firstPiece = crcOf(data.data() + 1000, 40000);
    const std::uint32_t both = crcOf(data.data() + 1000, data.size() - 1000);
    for (bool checksummed : CHECKSUMMED) {
        SCOPED_TRACE(describe(checksummed));
        ScratchFolder folder;
        writeBytes(folder / "in", data);
        packager::File in, out;
        std::uint64_t size;
        bool exists;
        std::string error;
        ASSERT_TRUE(packager::openRegularFile(folder / "in", &in, &size, &error)) << error;
        ASSERT_TRUE(packager::createNewFile(folder / "out", &out, &exists, &error)) << error;
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        packager::File readEnd(ends[0]), writeEnd(ends[1]);
        // A short copy must fail the read below, not leave it waiting.
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        std::vector<unsigned char> buffer(4096);
        std::uint32_t checksum = 0;
        std::uint32_t *taken = checksummed ? &checksum : nullptr;

        std::size_t skipped;
        Bytes skip(1000);
        ASSERT_TRUE(packager::readUpTo(in, skip.data(), skip.size(), &skipped, &error));
        ASSERT_EQ(packager::copyBytes(in, writeEnd, 40000, buffer, &error, taken), packager::CopyResult::Done) << error;
        Bytes piped(40000);
        std::size_t got;
        ASSERT_TRUE(packager::readUpTo(readEnd, piped.data(), piped.size(), &got, &error)) << error;
        EXPECT_TRUE(std::equal(piped.begin(), piped.end(), data.begin() + 1000));
        if (checksummed)
            EXPECT_EQ(checksum, firstPiece);

        // The rest, across many buffers, into a file.
        std::uint64_t rest = data.size() - 41000;
        ASSERT_EQ(packager::copyBytes(in, out, rest, buffer, &error, taken), packager::CopyResult::Done) << error;
        ASSERT_TRUE(out.close(&error));
        Bytes copied = readBytes(folder / "out");
        EXPECT_TRUE(copied == Bytes(data.begin() + 41000, data.end())) << copied.size() << " bytes";
        if (checksummed)
            EXPECT_EQ(checksum, both);
        else
            EXPECT_EQ(checksum, 0u) << "no checksum asked for, none written";
    }
}

TEST(FileCopy, NoticesASourceThatEndsEarly) {
    for (bool checksummed : CHECKSUMMED) {
        SCOPED_TRACE(describe(checksummed));
        ScratchFolder folder;
        writeBytes(folder / "in", patternBytes(1000, 4));
        packager::File in, out;
        std::uint64_t size;
        bool exists;
        std::string error;
        ASSERT_TRUE(packager::openRegularFile(folder / "in", &in, &size, &error)) << error;
        ASSERT_TRUE(packager::createNewFile(folder / "out", &out, &exists, &error)) << error;
        std::vector<unsigned char> buffer(4096);
        std::uint32_t checksum = 0;
        EXPECT_EQ(packager::copyBytes(in, out, 1001, buffer, &error, checksummed ? &checksum : nullptr),
                  packager::CopyResult::EndedEarly);
        EXPECT_EQ(fs::file_size(folder / "out"), 1000u);
    }
}

// Another program cuts the source short while it is copied: the copy must
// end as EndedEarly with what was still there written, and no more. The
// reader of the pipe cuts the source to its first 2 MiB as soon as the
// copy has begun, so the copy always meets the cut.
TEST(FileCopy, NoticesASourceCutShortWhileItIsCopied) {
    constexpr std::size_t KEPT = 2 << 20;
    for (bool checksummed : CHECKSUMMED) {
        SCOPED_TRACE(describe(checksummed));
        ScratchFolder folder;
        writeBytes(folder / "in", patternBytes(3 * KEPT, 6));
        packager::File in;
        std::uint64_t size;
        std::string error;
        ASSERT_TRUE(packager::openRegularFile(folder / "in", &in, &size, &error)) << error;
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        packager::File readEnd(ends[0]);
        auto writeEnd = std::make_unique<packager::File>(ends[1]);
        std::uint64_t received = 0;
        bool cut = false;
        std::thread reader([&] {
            std::vector<unsigned char> chunk(1 << 16);
            for (;;) {
                ssize_t count = read(readEnd.descriptor(), chunk.data(), chunk.size());
                if (count <= 0)
                    return;
                if (!cut)
                    cut = truncate((folder / "in").c_str(), KEPT) == 0;
                received += static_cast<std::uint64_t>(count);
            }
        });
        std::vector<unsigned char> buffer(4096);
        std::uint32_t checksum = 0;
        packager::CopyResult result =
            packager::copyBytes(in, *writeEnd, 3 * KEPT, buffer, &error, checksummed ? &checksum : nullptr);
        writeEnd.reset(); // the reader's end of file
        reader.join();
        EXPECT_TRUE(cut);
        EXPECT_EQ(result, packager::CopyResult::EndedEarly) << error;
        EXPECT_EQ(received, KEPT) << "what was still there, and nothing else";
    }
}

TEST(FileIdentity, SameFileWhateverThePathsSpelling) {
    ScratchFolder folder;
    writeBytes(folder / "a", {1});
    writeBytes(folder / "b", {1});
    fs::create_directory(folder / "sub");
    fs::create_hard_link(folder / "a", folder / "link");
    EXPECT_TRUE(packager::sameFile(folder / "a", folder / "a"));
    EXPECT_TRUE(packager::sameFile(folder / "a", folder.path() / "." / "sub" / ".." / "a"));
    EXPECT_TRUE(packager::sameFile(folder / "a", folder / "link"));
    EXPECT_FALSE(packager::sameFile(folder / "a", folder / "b"));
    EXPECT_FALSE(packager::sameFile(folder / "a", folder / "missing"));
    EXPECT_FALSE(packager::sameFile(folder / "missing", folder / "missing"));
}

TEST(FileCreation, NeverOpensAFileThatExists) {
    ScratchFolder folder;
    writeBytes(folder / "there", {7});
    packager::File file;
    bool exists = false;
    std::string error;
    EXPECT_FALSE(packager::createNewFile(folder / "there", &file, &exists, &error));
    EXPECT_TRUE(exists);
    EXPECT_EQ(readBytes(folder / "there"), Bytes{7});
    EXPECT_FALSE(packager::createNewFile(folder / "no-folder" / "x", &file, &exists, &error));
    EXPECT_FALSE(exists);
}

} // namespace
