// Whether a file can serve as the installer that packages are made from.
#pragma once

#include <cstddef>
#include <string>

#include "core/certificate_table.h"
#include "packager/package_format.h"

namespace packager {

// How much of the installer the checks read. Linkers put the PE headers in
// the first few hundred bytes; an installer whose headers lie further on is
// refused.
inline constexpr std::size_t INSTALLER_HEAD_SIZE = 64 * 1024;

// The DOS stub's own message text at bytes 84..93, where a package keeps its
// kind tag and payload offset.
inline constexpr char STUB_TEXT_AT_HEADER[] = "rogram can";

// Why `head` (the installer's first INSTALLER_HEAD_SIZE bytes, or all of a
// smaller file) cannot be packed, as the rest of a sentence that begins with
// the installer's name ("is not a Windows program: ..."); empty when it can.
// A package needs a PE file ("MZ", e_lfanew, "PE\0\0") with the stub's
// message at bytes 84..93, a checksum of 0 and no signature: packing changes
// those bytes, and nothing else in the file depends on them.
std::string installerProblem(const Bytes &head);

// The placeholder download page that an installer built without its own
// DOWNLOAD_PAGE_URL sends users without the player to.
extern const char *const PLACEHOLDER_DOWNLOAD_PAGE;

// Whether the installer (`head`, as for installerProblem; installer.exe is
// far smaller than that) carries the placeholder download page.
bool hasPlaceholderDownloadPage(const Bytes &head);

// The certificate table that a PE file's security directory names, from
// its start (as for installerProblem); {0, 0} when there is none or the
// file is no PE file.
CertificateTable certificateTableOf(const Bytes &head);

} // namespace packager
