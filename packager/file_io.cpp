// File operations over plain descriptors, for POSIX systems and Windows.
#include "packager/file_io.h"

#include "core/crc32c.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <csetjmp>
#include <csignal>
#include <future>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace packager {

namespace {

#ifdef _WIN32
using SystemStat = struct _stat64;
int systemFstat(int descriptor, SystemStat *status) { return _fstat64(descriptor, status); }
int systemClose(int descriptor) { return _close(descriptor); }
long long systemSeek(int descriptor, std::uint64_t offset) {
    return _lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET);
}
long long systemRead(int descriptor, unsigned char *data, std::size_t size) {
    return _read(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long long systemWrite(int descriptor, const unsigned char *data, std::size_t size) {
    return _write(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int openForReading(const fs::path &path) {
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int openNewForWriting(const fs::path &path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | _O_CREAT | _O_EXCL,
                  _S_IREAD | _S_IWRITE);
}
#else
using SystemStat = struct stat;
int systemFstat(int descriptor, SystemStat *status) { return fstat(descriptor, status); }
int systemClose(int descriptor) { return ::close(descriptor); }
long long systemSeek(int descriptor, std::uint64_t offset) {
    return lseek(descriptor, static_cast<off_t>(offset), SEEK_SET);
}
long long systemRead(int descriptor, unsigned char *data, std::size_t size) {
    return ::read(descriptor, data, size);
}
long long systemWrite(int descriptor, const unsigned char *data, std::size_t size) {
    return ::write(descriptor, data, size);
}
// Without O_NONBLOCK, opening a FIFO would wait for a writer before the
// check below could refuse it; on a regular file the flag changes nothing.
int openForReading(const fs::path &path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}
int openNewForWriting(const fs::path &path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
}
#endif

bool isRegular(const SystemStat &status) {
    return (status.st_mode & S_IFMT) == S_IFREG;
}

#ifndef _WIN32
// The payload lands at the installer's length + 255 in the package, in all
// but one case in 4096 not at the same place within a page as in its own
// file. An in-kernel copy
// (copy_file_range) then splits every page in two, and read + write copies
// twice; write() straight from a mapped window of the source copies once
// and was the fastest here (docs/performance.md). 2 MiB windows: the whole
// window is mapped at once, and memory stays small.
constexpr std::size_t MAPPED_WINDOW = 2 << 20;

// The checksum is taken from the mapped window itself, so that the bytes
// are read from the file once. write() reports a page that another program
// cut off the file meanwhile as an error (EFAULT), but a read of it here
// raises SIGBUS: while a copy takes a checksum, a handler turns that signal
// into a jump back to checksumMapped, which then says the bytes are gone.
// The handler is set for one copy at a time. The signal goes to the thread
// whose read faulted, and only that thread's jump target is used; a SIGBUS
// anywhere else goes to the handler there was.
thread_local sigjmp_buf *volatile busErrorTarget = nullptr;
struct sigaction busErrorBefore;

extern "C" void onBusError(int) {
    if (busErrorTarget != nullptr)
        siglongjmp(*busErrorTarget, 1);
    // Not ours: the fault recurs on return and goes where it went before.
    sigaction(SIGBUS, &busErrorBefore, nullptr);
}

class BusErrorGuard {
public:
    explicit BusErrorGuard(bool wanted) : active_(wanted) {
        if (!active_)
            return;
        struct sigaction action {};
        action.sa_handler = onBusError;
        sigemptyset(&action.sa_mask);
        active_ = sigaction(SIGBUS, &action, &busErrorBefore) == 0;
    }
    ~BusErrorGuard() {
        if (active_)
            sigaction(SIGBUS, &busErrorBefore, nullptr);
    }
    bool active() const { return active_; }

private:
    bool active_;
};

// Extends *checksum by `size` mapped bytes; false, with *checksum as it
// was, when some of them are no longer in the file.
bool checksumMapped(const unsigned char *data, std::size_t size, std::uint32_t *checksum) {
    sigjmp_buf target;
    if (sigsetjmp(target, 1) != 0) {
        busErrorTarget = nullptr;
        return false;
    }
    busErrorTarget = &target;
    std::uint32_t extended = crc32cExtend(*checksum, data, size);
    busErrorTarget = nullptr;
    *checksum = extended;
    return true;
}

// checksumMapped on another thread, or on this one (the result then ready)
// when no thread can be started.
std::future<bool> checksumInParallel(const unsigned char *data, std::size_t size, std::uint32_t *checksum) {
    try {
        return std::async(std::launch::async, checksumMapped, data, size, checksum);
    } catch (const std::system_error &) {
        std::promise<bool> done;
        done.set_value(checksumMapped(data, size, checksum));
        return done.get_future();
    }
}

// Gives false, with nothing copied, when the source cannot be mapped (or,
// with a checksum, when its pages cannot be read safely), so that the
// caller copies through a buffer instead.
bool mappedCopy(File &from, File &to, std::uint64_t length, CopyResult *result, std::string *error,
                std::uint32_t *checksum) {
    off_t position = lseek(from.descriptor(), 0, SEEK_CUR);
    std::uint64_t size;
    if (position < 0 || !fileSize(from, &size))
        return false;
    std::uint64_t start = static_cast<std::uint64_t>(position);
    std::uint64_t there = size > start ? size - start : 0;
    std::uint64_t wanted = std::min(length, there);
    BusErrorGuard guard(checksum != nullptr);
    if (checksum != nullptr && !guard.active())
        return false;
    // Sequential read-ahead; only advice, so its result does not matter.
    posix_fadvise(from.descriptor(), position, 0, POSIX_FADV_SEQUENTIAL);
    std::uint64_t done = 0;
    while (done < wanted) {
        std::uint64_t at = start + done;
        // Each mapping starts at a multiple of its size, so on a page boundary.
        std::uint64_t mapStart = at - at % MAPPED_WINDOW;
        std::uint64_t mapEnd = std::min(mapStart + MAPPED_WINDOW, start + wanted);
        std::size_t mapLength = static_cast<std::size_t>(mapEnd - mapStart);
        void *mapped = mmap(nullptr, mapLength, PROT_READ, MAP_SHARED, from.descriptor(),
                            static_cast<off_t>(mapStart));
        if (mapped == MAP_FAILED) {
            if (done == 0)
                return false;
            *error = lastErrorText();
            *result = CopyResult::ReadFailed;
            return true;
        }
        const auto *window = static_cast<const unsigned char *>(mapped);
        const unsigned char *piece = window + (at - mapStart);
        auto pieceLength = static_cast<std::size_t>(mapEnd - at);
        // The checksum is taken on a second thread while this one writes
        // the same window, so that it costs next to no time of its own.
        std::future<bool> summing;
        if (checksum != nullptr)
            summing = checksumInParallel(piece, pieceLength, checksum);
        bool written = writeAll(to, piece, pieceLength, error);
        bool summed = !summing.valid() || summing.get();
        munmap(mapped, mapLength);
        if (!summed) {
            *result = CopyResult::EndedEarly;
            return true;
        }
        if (!written) {
            // A source cut short meanwhile makes the write fail (EFAULT)
            // rather than the destination.
            std::uint64_t now;
            *result = fileSize(from, &now) && now < start + wanted ? CopyResult::EndedEarly
                                                                     : CopyResult::WriteFailed;
            return true;
        }
        done = mapEnd - start;
    }
    lseek(from.descriptor(), static_cast<off_t>(start + done), SEEK_SET);
    *result = done == length ? CopyResult::Done : CopyResult::EndedEarly;
    return true;
}
#endif

} // namespace

File &File::operator=(File &&other) noexcept {
    if (this != &other) {
        if (isOpen())
            systemClose(descriptor_);
        descriptor_ = other.release();
    }
    return *this;
}

File::~File() {
    if (isOpen())
        systemClose(descriptor_);
}

int File::release() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

bool File::close(std::string *error) {
    if (systemClose(release()) == 0)
        return true;
    *error = lastErrorText();
    return false;
}

std::string lastErrorText() {
    return std::strerror(errno);
}

bool openRegularFile(const fs::path &path, File *file, std::uint64_t *size, std::string *error) {
    // Looked at before opening too: on Windows a folder cannot be opened at
    // all, which would give a less helpful reason.
    std::error_code ignored;
    fs::file_status status = fs::status(path, ignored);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        *error = "not a regular file";
        return false;
    }
    File opened(openForReading(path));
    if (!opened.isOpen()) {
        *error = lastErrorText();
        return false;
    }
    SystemStat openedStatus;
    if (systemFstat(opened.descriptor(), &openedStatus) != 0) {
        *error = lastErrorText();
        return false;
    }
    if (!isRegular(openedStatus)) {
        *error = "not a regular file";
        return false;
    }
#ifndef _WIN32
    // Back to blocking reads, now that it is known to be a regular file.
    fcntl(opened.descriptor(), F_SETFL, fcntl(opened.descriptor(), F_GETFL) & ~O_NONBLOCK);
#endif
    *size = static_cast<std::uint64_t>(openedStatus.st_size);
    *file = std::move(opened);
    return true;
}

bool fileSize(const File &file, std::uint64_t *size) {
    SystemStat status;
    if (systemFstat(file.descriptor(), &status) != 0)
        return false;
    *size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool createNewFile(const fs::path &path, File *file, bool *exists, std::string *error) {
    File created(openNewForWriting(path));
    if (!created.isOpen()) {
        *exists = errno == EEXIST;
        *error = lastErrorText();
        return false;
    }
    *file = std::move(created);
    return true;
}

bool readUpTo(File &file, unsigned char *data, std::size_t size, std::size_t *got,
              std::string *error) {
    std::size_t done = 0;
    while (done < size) {
        long long count = systemRead(file.descriptor(), data + done, size - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            *error = lastErrorText();
            return false;
        }
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    *got = done;
    return true;
}

bool seekTo(File &file, std::uint64_t offset, std::string *error) {
    if (systemSeek(file.descriptor(), offset) >= 0)
        return true;
    *error = lastErrorText();
    return false;
}

bool writeAll(File &file, const unsigned char *data, std::size_t size, std::string *error) {
    while (size > 0) {
        long long count = systemWrite(file.descriptor(), data, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            *error = lastErrorText();
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

CopyResult copyBuffered(File &from, File &to, std::uint64_t length, std::vector<unsigned char> &buffer,
                        std::string *error, std::uint32_t *checksum) {
    std::uint64_t left = length;
    while (left > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        std::size_t got;
        if (!readUpTo(from, buffer.data(), chunk, &got, error))
            return CopyResult::ReadFailed;
        if (got == 0)
            return CopyResult::EndedEarly;
        if (checksum != nullptr)
            *checksum = crc32cExtend(*checksum, buffer.data(), got);
        if (!writeAll(to, buffer.data(), got, error))
            return CopyResult::WriteFailed;
        left -= got;
    }
    return CopyResult::Done;
}

CopyResult copyBytes(File &from, File &to, std::uint64_t length, std::vector<unsigned char> &buffer,
                     std::string *error, std::uint32_t *checksum) {
#ifndef _WIN32
    CopyResult result;
    if (mappedCopy(from, to, length, &result, error, checksum))
        return result;
#endif
    return copyBuffered(from, to, length, buffer, error, checksum);
}

#ifdef _WIN32
namespace {
bool fileIdentity(const fs::path &path, BY_HANDLE_FILE_INFORMATION *information) {
    // No access rights asked: enough to read the identity, and it opens
    // folders too (with backup semantics).
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(handle, information) != 0;
    CloseHandle(handle);
    return ok;
}
} // namespace

bool sameFile(const fs::path &a, const fs::path &b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return fileIdentity(a, &first) && fileIdentity(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}
#else
bool sameFile(const fs::path &a, const fs::path &b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
#endif

#ifdef _WIN32
namespace {
std::string systemMessage(DWORD code) {
    std::string text = std::system_category().message(static_cast<int>(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}
} // namespace

bool flushToDisk(File &file, std::string *error) {
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.descriptor()));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle))
        return true;
    *error = systemMessage(GetLastError());
    return false;
}

bool takeModeOf(const fs::path &, File &, std::string *) {
    return true;
}
#else
bool flushToDisk(File &file, std::string *error) {
    while (fsync(file.descriptor()) != 0) {
        if (errno == EINTR)
            continue;
        *error = lastErrorText();
        return false;
    }
    return true;
}

bool takeModeOf(const fs::path &like, File &file, std::string *error) {
    struct stat status;
    if (stat(like.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return true;
    if (fchmod(file.descriptor(), status.st_mode & 07777) == 0)
        return true;
    *error = lastErrorText();
    return false;
}
#endif

bool replaceFile(const fs::path &from, const fs::path &to, std::string *error) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = systemMessage(GetLastError());
    return false;
#else
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    *error = lastErrorText();
    return false;
#endif
}

} // namespace packager
