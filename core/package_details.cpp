// The package's details in the name field, checked as strictly as the name.
#include "core/package_details.h"

#include "core/bounded_text.h"
#include "core/display_name.h"
#include "core/integrity_record.h"
#include "core/utf8.h"

DetailsProblem checkPublisher(const char *text, size_t length, size_t *at) {
    *at = 0;
    if (length > PUBLISHER_LIMIT)
        return DetailsProblem::PublisherTooLong;
    // The NUL at text[length] ends every sequence that runs into it.
    for (size_t next = 0; next < length;) {
        *at = next;
        uint32_t c = decodeUtf8(text, &next);
        if (c == NOT_UTF8)
            return DetailsProblem::PublisherNotUtf8;
        if (isControlCharacter(c))
            return DetailsProblem::PublisherControl;
        if (isInvisibleMark(c))
            return DetailsProblem::PublisherInvisibleMark;
    }
    *at = 0;
    return DetailsProblem::None;
}

DetailsProblem checkPackageVersion(const char *text, size_t length) {
    if (length == 0 || length >= PACKAGE_VERSION_SIZE)
        return DetailsProblem::VersionForm;
    int numbers = 1;
    size_t digits = 0;
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '.') {
            if (digits == 0 || ++numbers > 4)
                return DetailsProblem::VersionForm;
            digits = 0;
            value = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 5)
            return DetailsProblem::VersionForm;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > 65535)
            return DetailsProblem::VersionForm;
    }
    return digits == 0 ? DetailsProblem::VersionForm : DetailsProblem::None;
}

// The NUL-ended text at field[*at], within bytes 0-238; *at moves past its
// NUL. False when the text has no NUL there.
static bool nextText(const char *field, size_t *at, size_t *length) {
    constexpr size_t END = RECORDED_NAME_LIMIT + 1;
    if (*at >= END)
        return false;
    *length = boundedLength(field + *at, END - *at);
    if (*at + *length >= END)
        return false;
    *at += *length + 1;
    return true;
}

// Whether bytes `at` to 238 are all zero.
static bool isZeroFrom(const char *field, size_t at) {
    for (size_t i = at; i <= RECORDED_NAME_LIMIT; ++i)
        if (field[i] != '\0')
            return false;
    return true;
}

DetailsProblem readPackageDetails(const char *nameField, PackageDetails *details) {
    details->publisher[0] = '\0';
    details->version[0] = '\0';
    size_t at = 0;
    size_t length = 0;
    if (!nextText(nameField, &at, &length)) // the display name
        return DetailsProblem::NoEnd;
    // Zero fill: no details, as in every package before them.
    if (isZeroFrom(nameField, at))
        return DetailsProblem::None;

    size_t publisherAt = at, publisherLength = 0, versionAt = 0, versionLength = 0, where = 0;
    if (!nextText(nameField, &at, &publisherLength))
        return DetailsProblem::NoEnd;
    versionAt = at;
    if (!nextText(nameField, &at, &versionLength))
        return DetailsProblem::NoEnd;
    if (!isZeroFrom(nameField, at))
        return DetailsProblem::BytesAfter;
    DetailsProblem problem = checkPublisher(nameField + publisherAt, publisherLength, &where);
    if (problem == DetailsProblem::None && versionLength > 0)
        problem = checkPackageVersion(nameField + versionAt, versionLength);
    if (problem != DetailsProblem::None)
        return problem;
    // Both fit: their lengths were checked above.
    copyText(details->publisher, nameField + publisherAt);
    copyText(details->version, nameField + versionAt);
    return DetailsProblem::None;
}
