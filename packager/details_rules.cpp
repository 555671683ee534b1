// The package-details rules: the core's checks, explained, and the room left
// for the name.
#include "packager/details_rules.h"

#include <algorithm>
#include <cstdio>

#include "core/bounded_text.h"
#include "core/integrity_record.h"
#include "core/package_details.h"
#include "core/utf8.h"
#include "packager/name_rules.h"
#include "packager/quoted.h"

namespace packager {

namespace {

const char *const VERSION_FORM = "is not 1 to 4 numbers of 0-65535 (at most five digits each) joined by dots";

// What checkPublisher found in `text`, as the rest of a sentence after the
// quoted publisher: "has a control character, U+0009, at byte 3".
std::string publisherWhy(DetailsProblem problem, std::string_view text, std::size_t at) {
    const std::string copy(text); // decodeUtf8 stops at the NUL after it
    char code[16];
    const std::string where = " at byte " + std::to_string(at);
    switch (problem) {
    case DetailsProblem::PublisherNotUtf8:
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(copy[at]));
        return "is not valid UTF-8: byte " + std::to_string(at) + " (" + code + ") begins no well-formed character";
    case DetailsProblem::PublisherControl:
    case DetailsProblem::PublisherInvisibleMark: {
        std::size_t next = at;
        std::uint32_t c = decodeUtf8(copy.c_str(), &next);
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        if (problem == DetailsProblem::PublisherControl)
            return "has a control character, " + std::string(code) + "," + where;
        return "has an invisible mark, " + invisibleMarkText(c) + "," + where;
    }
    default:
        return "breaks the rules of a publisher";
    }
}

// "the publisher takes 21 bytes of the name field with the NULs".
std::string detailsTaken(const Details &details) {
    std::string which = details.version.empty()     ? "the publisher takes "
                        : details.publisher.empty() ? "the package version takes "
                                                    : "the publisher and the package version take ";
    return which + std::to_string(detailsFieldSize(details)) + " bytes of the name field with the NULs";
}

// A text of the name field from byte `at`, up to its NUL or byte 238.
std::string_view textAt(const char *field, std::size_t at) {
    constexpr std::size_t END = RECORDED_NAME_LIMIT + 1;
    if (at >= END)
        return {};
    return std::string_view(field + at, boundedLength(field + at, END - at));
}

} // namespace

std::size_t nameLimitWith(std::string_view tag, const Details &details) {
    std::size_t taken = detailsFieldSize(details);
    std::size_t room = taken < RECORDED_NAME_LIMIT ? RECORDED_NAME_LIMIT - taken : 0;
    return std::min(nameLimitFor(tag), room);
}

bool checkDetails(std::string_view tag, std::string_view name, const Details &details, std::string *error) {
    std::size_t at = 0;
    const std::string &publisher = details.publisher;
    DetailsProblem problem = checkPublisher(publisher.data(), publisher.size(), &at);
    if (problem == DetailsProblem::PublisherTooLong) {
        *error = "the publisher is " + std::to_string(publisher.size()) +
                 " bytes long in UTF-8; a publisher may "
                 "have at most " +
                 std::to_string(PUBLISHER_LIMIT) + ": shorten it";
        return false;
    }
    if (problem == DetailsProblem::PublisherNotUtf8) {
        *error = "the publisher " + inQuotes(publisher) + " " + publisherWhy(problem, publisher, at) +
                 " (the publisher is stored in UTF-8, so give it in UTF-8)";
        return false;
    }
    if (problem == DetailsProblem::PublisherControl) {
        *error = "the publisher " + inQuotes(publisher) + " " + publisherWhy(problem, publisher, at) + ": leave it out";
        return false;
    }
    if (problem == DetailsProblem::PublisherInvisibleMark) {
        *error = "the publisher " + inQuotes(publisher) + " " + publisherWhy(problem, publisher, at) +
                 ", which would make it show otherwise than its characters read: leave it out";
        return false;
    }
    if (!details.version.empty() &&
        checkPackageVersion(details.version.data(), details.version.size()) != DetailsProblem::None) {
        *error = "the package version " + inQuotes(details.version) + " " + VERSION_FORM +
                 ", like a Windows file version: give e.g. --package-version 1.2.0";
        return false;
    }
    std::size_t limit = nameLimitWith(tag, details);
    if (name.size() > limit) {
        *error = "the display name is " + std::to_string(name.size()) + " bytes long in UTF-8, but " +
                 detailsTaken(details) + ", which leaves " + std::to_string(limit) +
                 " for the name beside the payload's integrity record: shorten the name, the publisher or the "
                 "version";
        return false;
    }
    return true;
}

std::string detailsDamageText(const char *nameField) {
    PackageDetails details;
    DetailsProblem problem = readPackageDetails(nameField, &details);
    std::size_t publisherAt = textAt(nameField, 0).size() + 1;
    std::string_view publisher = textAt(nameField, publisherAt);
    std::string_view version = textAt(nameField, publisherAt + publisher.size() + 1);
    std::size_t at = 0;
    switch (problem) {
    case DetailsProblem::None:
        break;
    case DetailsProblem::PublisherTooLong:
        return "its publisher (after the display name) is " + std::to_string(publisher.size()) +
               " bytes long, more than the " + std::to_string(PUBLISHER_LIMIT) + " allowed";
    case DetailsProblem::PublisherNotUtf8:
    case DetailsProblem::PublisherControl:
    case DetailsProblem::PublisherInvisibleMark:
        checkPublisher(publisher.data(), publisher.size(), &at);
        return "its publisher " + inQuotes(publisher) + " " + publisherWhy(problem, publisher, at);
    case DetailsProblem::VersionForm:
        return "its package version " + inQuotes(version) + " " + VERSION_FORM;
    case DetailsProblem::NoEnd:
        return "its details after the display name (the publisher and the package version) have no NUL before "
               "its integrity record (in bytes 0-238)";
    case DetailsProblem::BytesAfter: {
        std::size_t end = publisherAt + publisher.size() + 1 + version.size() + 1;
        while (end < RECORDED_NAME_LIMIT && nameField[end] == '\0')
            ++end;
        return "its name field holds a byte other than zero at byte " + std::to_string(end) +
               ", after the package version's NUL, where only zero fill may be";
    }
    }
    return "its details after the display name break their rules";
}

std::string detailsRulesText() {
    return "The publisher and the package version are optional; Windows shows them in its list of installed "
           "programs (Settings > Apps), and deployment tools read the version there. The publisher is stored as "
           "UTF-8, at most " +
           std::to_string(PUBLISHER_LIMIT) +
           " bytes, with no control characters and no invisible marks (those of the name); the version is 1 to "
           "4 numbers of 0-65535 joined by dots, like a Windows file version (1.2.0). Both follow the display name in "
           "the "
           "package's name field, which they share with it: given, they take their length and two bytes more "
           "from the name's limit.";
}

} // namespace packager
