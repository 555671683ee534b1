// The package details after the display name: the publisher and version
// rules, and the reader of the name field on every rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/integrity_record.h"
#include "core/package_details.h"

namespace {

TEST(PackageDetails, PublisherRules) {
    struct Case {
        std::string publisher;
        DetailsProblem problem;
        size_t at;
    } cases[] = {
        {"", DetailsProblem::None, 0},
        {"Northern Lights Studio", DetailsProblem::None, 0},
        {u8"Études & Söhne / Ltd. <b>", DetailsProblem::None, 0}, // not a file name: these may be in it
        {u8"夜空工房 \U0001F30C", DetailsProblem::None, 0},
        {std::string(64, 'p'), DetailsProblem::None, 0},
        {std::string(65, 'p'), DetailsProblem::PublisherTooLong, 0},
        {"Tab\there", DetailsProblem::PublisherControl, 3},
        {u8"C1\u0085", DetailsProblem::PublisherControl, 2},
        {"Bad\xC3", DetailsProblem::PublisherNotUtf8, 3},
        {"\xC0\xAF", DetailsProblem::PublisherNotUtf8, 0},
        {u8"abc\u202Efed", DetailsProblem::PublisherInvisibleMark, 3},
        {u8"x\u2067y", DetailsProblem::PublisherInvisibleMark, 1},
        {u8"Studio\u200F", DetailsProblem::PublisherInvisibleMark, 6},
        {u8"\uFEFFStudio", DetailsProblem::PublisherInvisibleMark, 0},
        {u8"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", DetailsProblem::None, 0}, // ZWNJ, in Persian
        {u8"ZWJ \U0001F469\u200D\U0001F4BB", DetailsProblem::None, 0},
    };
    for (const Case &c : cases) {
        size_t at = 99;
        EXPECT_EQ(checkPublisher(c.publisher.data(), c.publisher.size(), &at), c.problem) << c.publisher;
        EXPECT_EQ(at, c.at) << c.publisher;
    }
}

TEST(PackageDetails, VersionIsOneToFourNumbersOfAtMost65535) {
    for (const char *good : {"1", "0", "1.2", "1.2.3", "1.2.3.4", "65535.65535.65535.65535", "01.002"})
        EXPECT_EQ(checkPackageVersion(good, std::strlen(good)), DetailsProblem::None) << good;
    for (const char *bad : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "65536", "1.-2", "v1.0", "1.0-beta", "1,2", " 1",
                            "1 ", "000001", "1.2.3.4a"})
        EXPECT_EQ(checkPackageVersion(bad, std::strlen(bad)), DetailsProblem::VersionForm) << bad;
}

// A name field with the record: the texts in bytes 0-238, zero fill, and
// the mark at 239.
std::string field(const std::string &texts) {
    std::string bytes(255, '\0');
    bytes.replace(0, texts.size(), texts);
    std::memcpy(&bytes[INTEGRITY_MARK_OFFSET], INTEGRITY_MARK, 4);
    return bytes;
}

TEST(PackageDetails, TheReaderTakesThemAfterTheNameOrRefusesTheField) {
    using namespace std::string_literals;
    struct Case {
        const char *what;
        std::string texts;
        DetailsProblem problem;
        const char *publisher;
        const char *version;
    } cases[] = {
        {"zero fill: none", "Ocean Waves"s, DetailsProblem::None, "", ""},
        {"both",
         "Ocean Waves\0Northern Lights\0"s
         "1.2.3\0"s,
         DetailsProblem::None, "Northern Lights", "1.2.3"},
        {"a publisher only", "Ocean Waves\0Northern Lights\0"s, DetailsProblem::None, "Northern Lights", ""},
        {"a version only",
         "Ocean Waves\0\0"s
         "2.0\0"s,
         DetailsProblem::None, "", "2.0"},
        {"an empty name with both",
         "\0Pub\0"s
         "1\0"s,
         DetailsProblem::None, "Pub", "1"},
        {"a broken version",
         "Ocean Waves\0Pub\0"s
         "1.x\0"s,
         DetailsProblem::VersionForm, "", ""},
        {"a publisher with a control", "Ocean Waves\0P\x01ub\0"s, DetailsProblem::PublisherControl, "", ""},
        {"a publisher too long", "N\0"s + std::string(65, 'p') + "\0"s, DetailsProblem::PublisherTooLong, "", ""},
        {"bytes after the version",
         "N\0P\0"s
         "1\0x"s,
         DetailsProblem::BytesAfter, "", ""},
        {"a version without its NUL", "N\0P\0"s + std::string(239 - 4, '1'), DetailsProblem::NoEnd, "", ""},
        {"texts that fill 0-238 exactly",
         "N\0"s + std::string(64, 'p') + "\0"s + "1.2\0"s + std::string(239 - 2 - 65 - 4, '\0'), DetailsProblem::None,
         nullptr, "1.2"},
    };
    for (const Case &c : cases) {
        std::string bytes = field(c.texts);
        PackageDetails details;
        std::memset(&details, 'x', sizeof details);
        EXPECT_EQ(readPackageDetails(bytes.data(), &details), c.problem) << c.what;
        if (c.publisher != nullptr)
            EXPECT_STREQ(details.publisher, c.publisher) << c.what;
        EXPECT_STREQ(details.version, c.version) << c.what;
    }
}

} // namespace
