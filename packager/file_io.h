// The few file operations the package writer and reader need, the same on
// POSIX systems and on Windows: reading and writing in chunks through plain
// descriptors, exclusive creation, and replacing a file in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packager {

namespace fs = std::filesystem;

// An open file descriptor, closed when the object goes.
class File {
public:
    File() = default;
    explicit File(int descriptor) : descriptor_(descriptor) {}
    File(File &&other) noexcept : descriptor_(other.release()) {}
    File &operator=(File &&other) noexcept;
    ~File();

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // Closes the file. Returns false with the system's reason when closing
    // reports an error (a write that could not be finished).
    bool close(std::string *error);

private:
    int release();
    int descriptor_ = -1;
};

// The system's text for the last error of the C library (errno).
std::string lastErrorText();

// Opens a regular file for reading and gives its size. On failure gives the
// reason ("No such file or directory", "not a regular file").
bool openRegularFile(const fs::path &path, File *file, std::uint64_t *size, std::string *error);

// Opens a regular file that exists for writing, changing nothing in it, so
// that it can be flushed and given a mode (Windows flushes only through a
// handle that may write).
bool openRegularFileToUpdate(const fs::path &path, File *file, std::string *error);

// The size of an open file; false when it cannot be found out.
bool fileSize(const File &file, std::uint64_t *size);

// Creates `path`, which must not exist yet, for writing; *exists says
// whether that was why it failed.
bool createNewFile(const fs::path &path, File *file, bool *exists, std::string *error);

// Reads until `size` bytes are in or the file ends; *got says how many.
bool readUpTo(File &file, unsigned char *data, std::size_t size, std::size_t *got, std::string *error);

// Moves the file's position to `offset` bytes from its start.
bool seekTo(File &file, std::uint64_t offset, std::string *error);

bool writeAll(File &file, const unsigned char *data, std::size_t size, std::string *error);

enum class CopyResult { Done, ReadFailed, EndedEarly, WriteFailed };

// Copies `length` bytes from the current position of `from` to that of `to`
// through `buffer`, a piece of its size at a time, with the system told
// that `from` is read in order. *error has the system's reason for a failed
// read or write. With `checksum`, extends the CRC-32C there by each piece
// as it is written, so that the bytes are read only once.
CopyResult copyBytes(File &from, File &to, std::uint64_t length, std::vector<unsigned char> &buffer, std::string *error,
                     std::uint32_t *checksum = nullptr);

// Whether both paths name one existing file (the same device and file
// number, so that "./x" and "x", or two hard links, are the same).
bool sameFile(const fs::path &a, const fs::path &b);

// Writes out to the disk what the system still holds of the file in memory
// (fsync; FlushFileBuffers on Windows), so that a crash after a rename
// cannot leave the new name on a file that is shorter than written.
bool flushToDisk(File &file, std::string *error);

// Gives the open file the permission bits of the regular file at `like`,
// when there is one, so that a file put in its place keeps its mode. Does
// nothing (and succeeds) when `like` is absent, and on Windows.
bool takeModeOf(const fs::path &like, File &file, std::string *error);

// Puts `from` in the place of `to` in one step, replacing what is there.
bool replaceFile(const fs::path &from, const fs::path &to, std::string *error);

} // namespace packager
