// File operations over plain descriptors, for POSIX systems and Windows.
#include "packager/file_io.h"

#include <condition_variable>
#include <mutex>
#include <thread>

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
#include <unistd.h>
#endif

namespace packager {

namespace {

#ifdef _WIN32
using SystemStat = struct _stat64;
int systemFstat(int descriptor, SystemStat *status) {
    return _fstat64(descriptor, status);
}
int systemClose(int descriptor) {
    return _close(descriptor);
}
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
int openExistingForWriting(const fs::path &path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}
int openNewForWriting(const fs::path &path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
}
#else
using SystemStat = struct stat;
int systemFstat(int descriptor, SystemStat *status) {
    return fstat(descriptor, status);
}
int systemClose(int descriptor) {
    return ::close(descriptor);
}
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
int openExistingForWriting(const fs::path &path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
}
int openNewForWriting(const fs::path &path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
}
#endif

// The type is compared under the S_IFMT mask because Microsoft's headers have no S_ISREG.
bool isRegular(const SystemStat &status) {
    return (status.st_mode & S_IFMT) == S_IFREG;
}

} // namespace

// Closes the descriptor held so far, then takes over the other's. Without the self check, an
// object assigned to itself would close its descriptor and keep the dead number.
File &File::operator=(File &&other) noexcept {
    if (this != &other) {
        if (isOpen())
            systemClose(descriptor_);
        descriptor_ = other.release();
    }
    return *this;
}

// A failure to close has nowhere to go from here, so code that must know whether its writes
// succeeded calls close() first.
File::~File() {
    if (isOpen())
        systemClose(descriptor_);
}

// Gives up ownership: the object holds -1 afterwards, so its destructor closes nothing. Moving and
// close() both rest on this.
int File::release() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

bool File::close(std::string *error) {
    // Released before the result is known, so a failed close is not tried again by the destructor,
    // when the number might already belong to another file.
    if (systemClose(release()) == 0)
        return true;
    *error = lastErrorText();
    return false;
}

// Must be called straight after the failing call, before another library call can change errno.
std::string lastErrorText() {
    return std::strerror(errno);
}

namespace {

// Opens `path` with `openWith` and checks that it is a regular file; *size is
// its size.
bool openRegular(const fs::path &path, int (*openWith)(const fs::path &), File *file, std::uint64_t *size,
                 std::string *error) {
    // Looked at before opening too: on Windows a folder cannot be opened at
    // all, which would give a less helpful reason.
    std::error_code ignored;
    fs::file_status status = fs::status(path, ignored);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        *error = "not a regular file";
        return false;
    }
    File opened(openWith(path));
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
    // Back to blocking reads and writes, now that it is known to be a
    // regular file.
    fcntl(opened.descriptor(), F_SETFL, fcntl(opened.descriptor(), F_GETFL) & ~O_NONBLOCK);
#endif
    *size = static_cast<std::uint64_t>(openedStatus.st_size);
    *file = std::move(opened);
    return true;
}

} // namespace

bool openRegularFile(const fs::path &path, File *file, std::uint64_t *size, std::string *error) {
    return openRegular(path, openForReading, file, size, error);
}

bool openRegularFileToUpdate(const fs::path &path, File *file, std::string *error) {
    std::uint64_t size;
    return openRegular(path, openExistingForWriting, file, &size, error);
}

// Asks the system anew, so it sees growth since the file was opened. On failure *size is untouched
// and errno holds the reason.
bool fileSize(const File &file, std::uint64_t *size) {
    SystemStat status;
    if (systemFstat(file.descriptor(), &status) != 0)
        return false;
    *size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

// *exists is written only on failure, so it means something only after a false result.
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

bool readUpTo(File &file, unsigned char *data, std::size_t size, std::size_t *got, std::string *error) {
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

// The system may take fewer bytes than offered, so the pointer and the remaining size move on by
// what it took. After a failure, an unknown part of the data may already be in the file.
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

namespace {

// The pieces between the reading thread and the writing one: each slot is
// filled (read and checksummed) by the reader, then written and handed back
// by the writer, in order.
struct CopyPipeline {
    // Counters run over pieces, not slots: piece n lies in slot n % 3, so piece 4 reuses slot 1.
    static constexpr std::size_t SLOTS = 3;
    // The bytes are read and written without the mutex. The counters decide which thread a slot
    // belongs to at a given time, and the mutex guards them and the other fields.
    std::vector<unsigned char> slots[SLOTS];
    std::size_t sizes[SLOTS] = {};
    std::size_t filled = 0;  // pieces the reader has finished
    std::size_t written = 0; // pieces the writer has finished
    bool readDone = false;   // no more pieces will come
    bool stop = false;       // the writer failed: the reader stops too
    CopyResult readResult = CopyResult::Done;
    std::string readError;
    std::mutex mutex;
    // Serves both directions: the writer waits on it for a filled piece, the reader for a free
    // slot.
    std::condition_variable changed;
};

// The reader's side: fills the slots in turn, taking the CRC-32C of each
// piece as it comes, until `length` bytes are read, the file ends, a read
// fails or the writer stops.
void readPieces(CopyPipeline &pipe, File &from, std::uint64_t length, std::uint32_t *checksum) {
    std::uint64_t left = length;
    for (std::size_t piece = 0; left > 0; ++piece) {
        std::vector<unsigned char> &slot = pipe.slots[piece % CopyPipeline::SLOTS];
        {
            std::unique_lock<std::mutex> lock(pipe.mutex);
            // Piece 3 needs slot 0, so it waits until piece 0 is written (3 - 0 is not below 3, 3
            // - 1 is). `written` never passes `piece`, so the subtraction cannot wrap.
            pipe.changed.wait(lock, [&] { return pipe.stop || piece - pipe.written < CopyPipeline::SLOTS; });
            if (pipe.stop)
                break;
        }
        // The last piece may be smaller: 25 bytes through slots of 10 go as 10, 10 and 5.
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, slot.size()));
        std::size_t got = 0;
        CopyResult result = CopyResult::Done;
        // errno belongs to the thread, so the reason is put into words here, on the thread whose
        // read failed.
        std::string why;
        // Runs outside the lock, so that the other thread can write meanwhile. A file that ends
        // too soon still hands over its last bytes: with 25 wanted and 12 there, the pieces are 10
        // and 2, and only the next read, of 0 bytes, gives EndedEarly.
        if (!readUpTo(from, slot.data(), chunk, &got, &why))
            result = CopyResult::ReadFailed;
        else if (got == 0)
            result = CopyResult::EndedEarly;
        else if (checksum != nullptr)
            *checksum = crc32cExtend(*checksum, slot.data(), got);
        std::lock_guard<std::mutex> lock(pipe.mutex);
        if (result != CopyResult::Done) {
            pipe.readResult = result;
            pipe.readError = why;
            break;
        }
        // The size is stored before `filled` counts the piece, both under the lock, so the writer
        // never sees a piece without its size.
        pipe.sizes[piece % CopyPipeline::SLOTS] = got;
        ++pipe.filled;
        pipe.changed.notify_all();
        left -= got;
    }
    // Reached on every way out of the loop, also for a length of 0; without readDone the writer
    // would wait forever. The loop's own lock has gone out of scope by then, so the mutex can be
    // taken again.
    std::lock_guard<std::mutex> lock(pipe.mutex);
    pipe.readDone = true;
    pipe.changed.notify_all();
}

} // namespace

CopyResult copyBytes(File &from, File &to, std::uint64_t length, std::vector<unsigned char> &buffer, std::string *error,
                     std::uint32_t *checksum) {
#ifndef _WIN32
    // Read-ahead for a sequential read; only advice, so its result does
    // not matter.
    posix_fadvise(from.descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // Reading (with the checksum) and writing overlap: one thread reads the
    // next pieces while this one writes the last, in three slots of the
    // buffer's size. The checksum is still of exactly the bytes written.
    CopyPipeline pipe;
    for (auto &slot : pipe.slots)
        slot.resize(buffer.size());
    std::thread reader(readPieces, std::ref(pipe), std::ref(from), length, checksum);
    CopyResult result = CopyResult::Done;
    for (std::size_t piece = 0;; ++piece) {
        std::size_t size;
        {
            std::unique_lock<std::mutex> lock(pipe.mutex);
            pipe.changed.wait(lock, [&] { return pipe.filled > piece || pipe.readDone; });
            if (pipe.filled <= piece) {
                result = pipe.readResult;
                *error = pipe.readError;
                break;
            }
            size = pipe.sizes[piece % CopyPipeline::SLOTS];
        }
        if (!writeAll(to, pipe.slots[piece % CopyPipeline::SLOTS].data(), size, error)) {
            result = CopyResult::WriteFailed;
            break;
        }
        std::lock_guard<std::mutex> lock(pipe.mutex);
        ++pipe.written;
        pipe.changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(pipe.mutex);
        pipe.stop = true;
        pipe.changed.notify_all();
    }
    reader.join();
    return result;
}

#ifdef _WIN32
namespace {
bool fileIdentity(const fs::path &path, BY_HANDLE_FILE_INFORMATION *information) {
    // No access rights asked: enough to read the identity, and it opens
    // folders too (with backup semantics).
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}
#else
bool sameFile(const fs::path &a, const fs::path &b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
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

// FlushFileBuffers needs a handle with write access, so the file must have been opened for
// writing.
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
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100755
    // becomes 0755. Unlike the mode given at creation, this one is not narrowed by the umask.
    if (fchmod(file.descriptor(), status.st_mode & 07777) == 0)
        return true;
    *error = lastErrorText();
    return false;
}
#endif

// Both paths must lie on one file system: neither call is allowed to fall back to copying, so a
// move across volumes fails with the system's reason.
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
