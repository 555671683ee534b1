// Where saverpack finds installer.exe when it is not told.
#include "packager/installer_location.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace packager {

namespace fs = std::filesystem;

std::vector<fs::path> installerCandidates(const fs::path &executable, const fs::path &buildInstaller) {
    std::vector<fs::path> candidates;
    if (!executable.empty()) {
        // For /usr/bin/saverpack the candidates are /usr/bin/installer.exe and
        // /usr/share/saverpack/installer.exe. The ".." is removed in the text alone, without
        // looking at the disk. Whether a candidate exists is left to the caller.
        fs::path folder = executable.parent_path();
        candidates.push_back(folder / "installer.exe");
        candidates.push_back((folder / ".." / "share" / "saverpack" / "installer.exe").lexically_normal());
    }
    if (!buildInstaller.empty())
        candidates.push_back(buildInstaller);
    return candidates;
}

fs::path ownExecutable(std::string_view argv0) {
    std::error_code error;
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            break;
        // A path that does not fit is cut off and the full buffer size returned, so only a smaller
        // length means a whole path. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (length < buffer.size())
            return fs::path(buffer.substr(0, length));
        buffer.resize(buffer.size() * 2);
    }
#else
    // Only systems with a Linux-style /proc have this link; elsewhere the error leads on to argv0.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        return self;
#endif
    // A bare name was found on PATH, which says nothing of its folder.
    fs::path given = fs::u8path(argv0);
    if (argv0.empty() || !given.has_parent_path())
        return {};
    // A relative argv0 is resolved against the current folder, so this must run before the program
    // changes it.
    return fs::absolute(given, error);
}

} // namespace packager
