// The file layer under the package writer: copies that take exactly what
// they are asked for and notice a short input, exclusive creation, and file
// identity across spellings of a path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "packager/file_io.h"
#include "tests/native/saverpack_support.h"

namespace {

using namespace saverpack_test;

using CopyFunction = packager::CopyResult (*)(packager::File &, packager::File &, std::uint64_t,
                                              std::vector<unsigned char> &, std::string *);

struct CopyWay {
    const char *name;
    CopyFunction copy;
};

const CopyWay COPY_WAYS[] = {{"copyBytes", packager::copyBytes}, {"copyBuffered", packager::copyBuffered}};

// From where the source was left, in pieces that do not line up with the
// buffer or the mapped windows, into a pipe (40,000 bytes fit in its
// buffer, so nothing has to read them meanwhile) and into a file.
TEST(FileCopy, CopiesExactlyTheBytesAskedFor) {
    for (const CopyWay &way : COPY_WAYS) {
        SCOPED_TRACE(way.name);
        ScratchFolder folder;
        Bytes data = patternBytes((5 << 20) + 123, 3);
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

        std::size_t skipped;
        Bytes skip(1000);
        ASSERT_TRUE(packager::readUpTo(in, skip.data(), skip.size(), &skipped, &error));
        ASSERT_EQ(way.copy(in, writeEnd, 40000, buffer, &error), packager::CopyResult::Done) << error;
        Bytes piped(40000);
        std::size_t got;
        ASSERT_TRUE(packager::readUpTo(readEnd, piped.data(), piped.size(), &got, &error)) << error;
        EXPECT_TRUE(std::equal(piped.begin(), piped.end(), data.begin() + 1000));

        // The rest, across several windows, into a file.
        std::uint64_t rest = data.size() - 41000;
        ASSERT_EQ(way.copy(in, out, rest, buffer, &error), packager::CopyResult::Done) << error;
        ASSERT_TRUE(out.close(&error));
        Bytes copied = readBytes(folder / "out");
        EXPECT_TRUE(copied == Bytes(data.begin() + 41000, data.end())) << copied.size() << " bytes";
    }
}

TEST(FileCopy, NoticesASourceThatEndsEarly) {
    for (const CopyWay &way : COPY_WAYS) {
        SCOPED_TRACE(way.name);
        ScratchFolder folder;
        writeBytes(folder / "in", patternBytes(1000, 4));
        packager::File in, out;
        std::uint64_t size;
        bool exists;
        std::string error;
        ASSERT_TRUE(packager::openRegularFile(folder / "in", &in, &size, &error)) << error;
        ASSERT_TRUE(packager::createNewFile(folder / "out", &out, &exists, &error)) << error;
        std::vector<unsigned char> buffer(4096);
        EXPECT_EQ(way.copy(in, out, 1001, buffer, &error), packager::CopyResult::EndedEarly);
        EXPECT_EQ(fs::file_size(folder / "out"), 1000u);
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
