// The file layer under the package writer: chunked copies that notice a
// short input, and file identity across spellings of a path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "file_io.h"
#include "saverpack_support.h"

namespace {

using namespace saverpack_test;

// A pipe is no regular file, so the copy cannot be done in the kernel and
// takes the portable read-and-write path, here in many small chunks (40,000
// bytes fit in a pipe's buffer, so nothing has to read them meanwhile).
TEST(FileCopy, CopiesThroughTheBufferWhenTheKernelCannot) {
    ScratchFolder folder;
    Bytes data = patternBytes(50000, 3);
    writeBytes(folder / "in", data);
    packager::File in;
    std::uint64_t size;
    std::string error;
    ASSERT_TRUE(packager::openRegularFile(folder / "in", &in, &size, &error)) << error;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    packager::File readEnd(ends[0]), writeEnd(ends[1]);
    std::vector<unsigned char> buffer(4096);

    ASSERT_EQ(packager::copyBytes(in, writeEnd, 40000, buffer, &error), packager::CopyResult::Done) << error;
    Bytes copied(40000);
    std::size_t got;
    ASSERT_TRUE(packager::readUpTo(readEnd, copied.data(), copied.size(), &got, &error));
    ASSERT_EQ(got, 40000u);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), data.begin()));

    // 10,000 bytes are left; asking for more is a file that got shorter.
    EXPECT_EQ(packager::copyBytes(in, writeEnd, 20000, buffer, &error), packager::CopyResult::EndedEarly);
}

TEST(FileCopy, NoticesAFileThatEndsEarlyInTheKernelCopy) {
    ScratchFolder folder;
    writeBytes(folder / "in", patternBytes(1000, 4));
    packager::File in, out;
    std::uint64_t size;
    bool exists;
    std::string error;
    ASSERT_TRUE(packager::openRegularFile(folder / "in", &in, &size, &error)) << error;
    ASSERT_TRUE(packager::createNewFile(folder / "out", &out, &exists, &error)) << error;
    std::vector<unsigned char> buffer(4096);
    EXPECT_EQ(packager::copyBytes(in, out, 1001, buffer, &error), packager::CopyResult::EndedEarly);
    EXPECT_EQ(fs::file_size(folder / "out"), 1000u);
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
