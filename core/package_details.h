// The package's details: who made it and which version it is, for the
// entry in the system's list of installed programs. They follow the display
// name's NUL in the name field, within bytes 0-238 (with the integrity
// record only): the publisher, its NUL, the package version, its NUL, and
// zero fill. Zero fill, as in every package before them, means none.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr size_t PUBLISHER_LIMIT = 64; // bytes of UTF-8
// "65535.65535.65535.65535" and its NUL.
constexpr size_t PACKAGE_VERSION_SIZE = 24;

struct PackageDetails {
    char publisher[PUBLISHER_LIMIT + 1]; // empty for none
    char version[PACKAGE_VERSION_SIZE];  // empty for none
};

enum class DetailsProblem {
    None,
    PublisherTooLong,       // more than 64 bytes
    PublisherNotUtf8,       // bytes that are not well-formed UTF-8
    PublisherControl,       // a control character (C0, C1)
    PublisherInvisibleMark, // a direction mark, zero-width space and the like (isInvisibleMark)
    VersionForm,            // not 1 to 4 numbers of 0-65535 joined by dots
    NoEnd,                  // a text without its NUL within bytes 0-238
    BytesAfter,             // bytes other than zero after the version's NUL
};

// Checks a publisher's text of `length` bytes, which a NUL follows: UTF-8,
// at most 64 bytes, no control characters or invisible marks. *at is the
// byte where it goes wrong.
DetailsProblem checkPublisher(const char *text, size_t length, size_t *at);

// Checks a package version of `length` bytes: 1 to 4 numbers of 0-65535
// (at most five digits each) joined by dots, like a Windows file version.
DetailsProblem checkPackageVersion(const char *text, size_t length);

// Reads the details from a 255-byte name field whose display name ends
// within bytes 0-238 (the integrity record follows): both empty for zero
// fill. A field whose details break a rule gives that problem, and the
// details empty.
DetailsProblem readPackageDetails(const char *nameField, PackageDetails *details);
