// The rules of the package details for saverpack: the core's own checks of
// the publisher and the version (checkPublisher, checkPackageVersion), and
// the room they leave the display name in bytes 0-238 of the name field.
// Each refusal names the rule broken and, where the name no longer fits,
// the bytes left for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "packager/package_format.h"

namespace packager {

// The longest display name for a package of kind `tag` with `details`, in
// bytes of UTF-8: the kind's own limit (nameLimitFor), or what bytes 0-238
// leave beside the details and the NULs, whichever is less.
std::size_t nameLimitWith(std::string_view tag, const Details &details);

// Checks the details for a package of kind `tag` whose display name, already
// checked on its own, is `name`: the publisher, the version, and that name,
// details and their NULs fit bytes 0-238 together. Returns false with
// *error, a sentence that ends in the fix.
bool checkDetails(std::string_view tag, std::string_view name, const Details &details, std::string *error);

// Why the details in a name field with the integrity record make the
// package damaged (the core's readPackageDetails fails on them), as the rest
// of a sentence: "its package version '1.x' is not ...".
std::string detailsDamageText(const char *nameField);

// The rules as a paragraph of help text.
std::string detailsRulesText();

} // namespace packager
