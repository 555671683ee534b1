// The installer's own file, open for the whole run.
#include "system/package_file.h"

#include <windows.h>

#include "core/crc32c.h"
#include "system/file_replace.h"

// Null until opened (CreateFile never gives null for a file it opened), so
// that the handle starts as zero and needs no initialised data section.
static HANDLE packageFile = nullptr;
static uint64_t packageLength = 0;
char packagePath[PACKAGE_PATH_SIZE];

// The payload goes through this buffer, a chunk at a time: memory stays the
// same whatever the payload's size.
constexpr uint32_t COPY_CHUNK_SIZE = 1 << 20;
// In .bss, so that it costs the file nothing; its pages are touched only
// when a payload is copied.
alignas(4096) static unsigned char copyBuffer[COPY_CHUNK_SIZE];

bool openPackageFile(const char *path) {
    // Readers only: nobody may change the file while the run relies on it.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        CloseHandle(file);
        return false;
    }
    packageFile = file;
    packageLength = static_cast<uint64_t>(size.QuadPart);
    // A path too long to hold leaves it empty (the call writes nothing
    // then): the write step then cannot start, which the user is told.
    GetFullPathNameA(path, MAX_PATH, packagePath, nullptr);
    return true;
}

uint64_t packageFileLength() {
    return packageLength;
}

// One read at an offset; gives the count read (0 at the end of the file) or
// -1 on a failure.
static int64_t readAt(uint64_t offset, unsigned char *buffer, uint32_t count) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(packageFile, buffer, count, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

// Fills the whole buffer from `offset`; a file that ends first is a failure
// with ERROR_HANDLE_EOF.
static bool readExactlyAt(uint64_t offset, unsigned char *buffer, uint32_t count) {
    while (count > 0) {
        int64_t got = readAt(offset, buffer, count);
        if (got < 0)
            return false;
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        offset += static_cast<uint64_t>(got);
        buffer += got;
        count -= static_cast<uint32_t>(got);
    }
    return true;
}

bool readPackageFile(uint64_t offset, void *buffer, uint32_t count) {
    return packageFile != nullptr &&
           readExactlyAt(offset, static_cast<unsigned char *>(buffer), count);
}

struct PayloadSpan {
    uint64_t offset;
    uint64_t count;
    const uint32_t *expectedChecksum;
    bool mismatch; // set when the copied bytes' checksum was not the expected one
};

// Copies the span through the buffer, a chunk at a time, taking the checksum
// of each chunk as it goes; the check comes before the file is flushed and
// put in place.
static bool fillFromPackage(HANDLE temporary, void *context) {
    PayloadSpan *span = static_cast<PayloadSpan *>(context);
    uint64_t offset = span->offset;
    uint64_t left = span->count;
    uint32_t checksum = 0;
    while (left > 0) {
        uint32_t chunk = left < COPY_CHUNK_SIZE ? static_cast<uint32_t>(left) : COPY_CHUNK_SIZE;
        if (!readExactlyAt(offset, copyBuffer, chunk) || !writeExactly(temporary, copyBuffer, chunk))
            return false;
        if (span->expectedChecksum != nullptr)
            checksum = crc32cExtend(checksum, copyBuffer, chunk);
        offset += chunk;
        left -= chunk;
    }
    if (span->expectedChecksum != nullptr && checksum != *span->expectedChecksum) {
        span->mismatch = true;
        SetLastError(ERROR_CRC);
        return false;
    }
    return true;
}

PayloadCopy writeFileFromPackage(const char *path, uint64_t offset, uint64_t count,
                                 const uint32_t *expectedChecksum, uint32_t *error) {
    if (packageFile == nullptr) {
        *error = ERROR_INVALID_HANDLE;
        return PayloadCopy::Failed;
    }
    PayloadSpan span = {offset, count, expectedChecksum, false};
    if (replaceFile(path, fillFromPackage, &span, error))
        return PayloadCopy::Written;
    return span.mismatch ? PayloadCopy::ChecksumMismatch : PayloadCopy::Failed;
}
