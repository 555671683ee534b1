// The bounded copy and append helpers at exact fit and one over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/bounded_text.h"

namespace {

TEST(BoundedText, CopyFitsExactlyAndRefusesOneOver) {
    char out[8];
    EXPECT_TRUE(copyText(out, "1234567"));
    EXPECT_STREQ(out, "1234567");
    EXPECT_FALSE(copyText(out, "12345678"));
    EXPECT_STREQ(out, "1234567") << "a refused copy leaves the buffer as it was";
    EXPECT_TRUE(copyText(out, ""));
    EXPECT_STREQ(out, "");
}

TEST(BoundedText, AppendFitsExactlyAndRefusesOneOver) {
    char out[8] = "abc";
    EXPECT_TRUE(appendText(out, "defg"));
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_FALSE(appendText(out, "h"));
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_TRUE(appendText(out, ""));

    char other[8] = "abcd";
    EXPECT_FALSE(appendText(other, "efgh"));
    EXPECT_STREQ(other, "abcd");
}

TEST(BoundedText, AppendToUnterminatedBufferIsRefused) {
    char out[4];
    std::memset(out, 'x', sizeof out);
    EXPECT_FALSE(appendText(out, ""));
    EXPECT_EQ(std::string(out, 4), "xxxx");
}

TEST(BoundedText, LengthStopsAtLimit) {
    const char text[] = {'a', 'b', 'c'}; // no NUL
    EXPECT_EQ(boundedLength(text, 3), 3u);
    EXPECT_EQ(boundedLength("ab", 3), 2u);
}

} // namespace
