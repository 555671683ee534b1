// The installer's own file, open for the whole run.
#include "system/package_file.h"

#include <windows.h>

#include <stddef.h>

#include "core/crc32c.h"
#include "system/file_replace.h"
#include "system/current_process.h"
#include "system/open_file.h"

// The program's own module: the linker's symbol for where it is loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

static uint32_t lastReadError = 0;

// The payload goes through this buffer, a chunk at a time: memory stays the
// same whatever the payload's size. 512 KiB: the copy alone is as fast from
// 256 KiB to 1 MiB (bench/copy-benchmark.sh); fewer chunks mean fewer turns
// of the progress window's messages, smaller ones less memory.
constexpr uint32_t COPY_CHUNK_SIZE = 512 << 10;
// In .bss, so that it costs the file nothing; its pages are touched only
// when a payload is copied or the own image's headers are compared.
alignas(4096) static unsigned char copyBuffer[COPY_CHUNK_SIZE];

// The package file, open for the whole run (null until opened), and its
// length as that handle gives it.
static HANDLE packageFile;
static uint64_t packageLength;

HANDLE packageFileHandle() {
    return packageFile;
}

// Readers only: nobody may change the file while the run relies on it. The
// handle and length are kept here; false when the file cannot be
// opened or is no plain file.
static bool keepOpenFile(HANDLE file) {
    int64_t length = lengthOfOpenFile(file);
    if (length < 0) {
        DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error == NO_ERROR ? ERROR_INVALID_HANDLE : error);
        return false;
    }
    packageFile = file;
    packageLength = static_cast<uint64_t>(length);
    return true;
}

constexpr DWORD PACKAGE_OPEN_FLAGS = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;

bool openPackageFile(const char *path, bool sharingDeletion) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, sharingDeletion ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, PACKAGE_OPEN_FLAGS, nullptr);
    return file != INVALID_HANDLE_VALUE && keepOpenFile(file);
}

static bool identityOf(HANDLE file, FileIdentity *identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return false;
    identity->volumeSerial = information.dwVolumeSerialNumber;
    identity->fileIndex = static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return true;
}

// The running image's headers, as the loader mapped them, are the file's
// first bytes, but for the load address, which the loader may write into
// its copy: a file whose headers (its kind tag and payload offset among
// them) differ is not the image that runs.
bool isRunningImage(uint32_t *error) {
    uintptr_t base = reinterpret_cast<uintptr_t>(&__ImageBase);
    const unsigned char *image = reinterpret_cast<const unsigned char *>(base);
    const IMAGE_NT_HEADERS *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + __ImageBase.e_lfanew);
    uint32_t size = headers->OptionalHeader.SizeOfHeaders;
    if (size > COPY_CHUNK_SIZE)
        size = COPY_CHUNK_SIZE;
    if (!readPackageFile(0, copyBuffer, size)) {
        *error = lastReadError;
        return false;
    }
    size_t loadAddress =
        static_cast<size_t>(__ImageBase.e_lfanew) + offsetof(IMAGE_NT_HEADERS, OptionalHeader.ImageBase);
    for (size_t i = 0; i < size; ++i)
        if ((i < loadAddress || i >= loadAddress + sizeof headers->OptionalHeader.ImageBase) &&
            copyBuffer[i] != image[i])
            return false;
    return true;
}

// Whether the open file, of identity `opened`, is the one that the running
// image was mapped from: a file put at the image's path since (the image's
// own renamed away) has the path, but the mapping keeps the file, and
// names it by its name now. The mapping's name is a device's
// ("\\Device\\HarddiskVolume3\\dl\\Setup.exe"), which the system's root opens,
// or under Wine a drive's ("\\??\\C:\\dl\\Setup.exe"), which is a path with
// its prefix written otherwise. Where the system cannot tell the mapping's
// name (before Windows 7), the identity check alone decides.
bool isMappedImageFile(const FileIdentity &opened) {
    typedef DWORD(WINAPI * MappedFileName)(HANDLE, void *, WCHAR *, DWORD);
    auto mappedFileName = reinterpret_cast<MappedFileName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32"), "K32GetMappedFileNameW")));
    if (mappedFileName == nullptr)
        return true;
    static const WCHAR SYSTEM_ROOT[] = L"\\\\?\\GLOBALROOT";
    constexpr DWORD ROOT = sizeof SYSTEM_ROOT / sizeof *SYSTEM_ROOT - 1;
    static WCHAR path[ROOT + 1024];
    WCHAR *name = path + ROOT;
    DWORD length = mappedFileName(currentProcess(), &__ImageBase, name, 1024);
    if (length == 0 || length >= 1024)
        return false;
    if (name[1] == L'?') {
        name[1] = L'\\';
    } else {
        name = path;
        for (DWORD i = 0; i < ROOT; ++i)
            path[i] = SYSTEM_ROOT[i];
    }
    HANDLE mapped = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    FileIdentity identity;
    bool same = mapped != INVALID_HANDLE_VALUE && identityOf(mapped, &identity) && identity == opened;
    if (mapped != INVALID_HANDLE_VALUE)
        CloseHandle(mapped);
    return same;
}

bool openOwnImageFile(uint32_t *error) {
    // The path the loader mapped the image from; room for a long one.
    static WCHAR imagePath[1024];
    DWORD length = GetModuleFileNameW(nullptr, imagePath, sizeof imagePath / sizeof *imagePath);
    if (length == 0 || length >= sizeof imagePath / sizeof *imagePath) {
        *error = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    HANDLE file =
        CreateFileW(imagePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, PACKAGE_OPEN_FLAGS, nullptr);
    if (file == INVALID_HANDLE_VALUE || !keepOpenFile(file)) {
        *error = GetLastError();
        return false;
    }
    return true;
}

bool packageFileIdentity(FileIdentity *identity, uint32_t *error) {
    if (identityOf(packageFile, identity))
        return true;
    *error = GetLastError();
    return false;
}

uint64_t packageFileLength() {
    return packageLength;
}

uint32_t packageFileError() {
    return lastReadError;
}

// Fills the whole buffer from `offset`; a file that ends first is a failure
// with ERROR_HANDLE_EOF (the system's own for a read at the end, and this
// one's for a read that gives nothing).
static bool readExactlyAt(uint64_t offset, unsigned char *buffer, uint32_t count) {
    while (count > 0) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(packageFile, buffer, count, &got, &at))
            return false;
        if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        offset += got;
        buffer += got;
        count -= got;
    }
    return true;
}

bool readPackageFile(uint64_t offset, void *buffer, uint32_t count) {
    if (packageFile != nullptr && readExactlyAt(offset, static_cast<unsigned char *>(buffer), count))
        return true;
    lastReadError = packageFile == nullptr ? ERROR_INVALID_HANDLE : GetLastError();
    return false;
}

struct PayloadSpan {
    uint64_t offset;
    uint64_t count;
    const uint32_t *expectedChecksum;
    ProgressFunction progressed;
    bool mismatch; // set when the copied bytes' checksum was not the expected one
    bool stopped;  // set when the user pressed Cancel in the progress window
};

// Left to itself, the system writes most of a new file out only at the
// flush before the rename, and the disk idles while the copy runs. So a
// second thread flushes the file each time another FLUSH_STEP bytes have
// been written: the disk takes the data while the copy goes on, and the
// last flush has little left to do. That last one runs there too, while
// the progress window goes on answering. One thread for the whole copy
// (under Wine every thread that ends leaves memory behind), woken by an
// event; a wake that comes during a flush makes one more flush.
constexpr uint64_t FLUSH_STEP = 32 << 20;

enum class FlusherEnd : uint8_t {
    Running,
    AfterFlush, // the copy is whole: one last flush, then the thread ends
    Now,        // the copy failed or was cancelled: nothing more to flush
};

struct Flusher {
    HANDLE file;
    HANDLE wake;
    volatile FlusherEnd end;
    // The first error a flush gave: the system may report a failed write to
    // one flush only, so the last one alone might not see it.
    DWORD error;
};

static DWORD WINAPI flushOnWake(void *context) {
    Flusher *flusher = static_cast<Flusher *>(context);
    for (;;) {
        WaitForSingleObject(flusher->wake, INFINITE);
        // Read once woken: an end set during a flush comes with a wake of
        // its own, so the last flush starts after the last write.
        FlusherEnd end = flusher->end;
        if (end == FlusherEnd::Now)
            return 0;
        if (!FlushFileBuffers(flusher->file) && flusher->error == NO_ERROR)
            flusher->error = GetLastError();
        if (end == FlusherEnd::AfterFlush)
            return 0;
    }
}

// Copies the span through the buffer, a chunk at a time, taking the checksum
// of each chunk as it goes and telling the progress window after each; the
// check comes before the file is flushed and put in place.
static bool copySpan(HANDLE temporary, PayloadSpan *span, Flusher *flusher, HANDLE thread) {
    uint64_t done = 0;
    uint64_t flushedAt = 0;
    uint32_t checksum = 0;
    for (;;) {
        // Cancel stops the copy here, between chunks, the last one too: the
        // temporary file goes and the old file stays.
        if (!span->progressed(done, span->count)) {
            span->stopped = true;
            SetLastError(ERROR_CANCELLED);
            return false;
        }
        uint64_t left = span->count - done;
        if (left == 0)
            break;
        uint32_t chunk = left < COPY_CHUNK_SIZE ? static_cast<uint32_t>(left) : COPY_CHUNK_SIZE;
        if (!readExactlyAt(span->offset + done, copyBuffer, chunk) || !writeExactly(temporary, copyBuffer, chunk))
            return false;
        if (span->expectedChecksum != nullptr)
            checksum = crc32cExtend(checksum, copyBuffer, chunk);
        done += chunk;
        if (thread != nullptr && done - flushedAt >= FLUSH_STEP) {
            SetEvent(flusher->wake);
            flushedAt = done;
        }
    }
    if (span->expectedChecksum != nullptr && checksum != *span->expectedChecksum) {
        span->mismatch = true;
        SetLastError(ERROR_CRC);
        return false;
    }
    return true;
}

// The copy, flushed, and no flush still running on the file once it
// returns: the caller closes it next, or renames it. The progress window
// answers until then, and a Cancel pressed before the rename (the bar at
// 100 %, the last flush under way) still stops the install. Without the
// thread the copy is the same, only without the early flushes, and the
// caller's flush is the whole one.
static bool fillFromPackage(HANDLE temporary, void *context) {
    PayloadSpan *span = static_cast<PayloadSpan *>(context);
    Flusher flusher = {temporary, CreateEventA(nullptr, FALSE, FALSE, nullptr), FlusherEnd::Running, NO_ERROR};
    HANDLE thread = flusher.wake == nullptr ? nullptr
                                            : CreateThread(nullptr, 64 << 10, flushOnWake, &flusher,
                                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    bool copied = copySpan(temporary, span, &flusher, thread);
    DWORD error = GetLastError();
    if (thread != nullptr) {
        flusher.end = copied ? FlusherEnd::AfterFlush : FlusherEnd::Now;
        SetEvent(flusher.wake);
        // A twentieth of a second between turns of the window's messages:
        // what a user's click waits at most.
        while (WaitForSingleObject(thread, 50) == WAIT_TIMEOUT)
            span->progressed(span->count, span->count);
        CloseHandle(thread);
    }
    if (flusher.wake != nullptr)
        CloseHandle(flusher.wake);
    if (copied && flusher.error != NO_ERROR) {
        copied = false;
        error = flusher.error;
    }
    // The last look at the window before the rename.
    if (copied && !span->progressed(span->count, span->count)) {
        copied = false;
        span->stopped = true;
        error = ERROR_CANCELLED;
    }
    SetLastError(error);
    return copied;
}

PayloadCopy writeFileFromPackage(const char *path, uint64_t offset, uint64_t count, const uint32_t *expectedChecksum,
                                 ProgressFunction progressed, uint32_t *error) {
    if (packageFile == nullptr) {
        *error = ERROR_INVALID_HANDLE;
        return PayloadCopy::Failed;
    }
    PayloadSpan span = {offset, count, expectedChecksum, progressed, false, false};
    return replaceFile(path, fillFromPackage, &span, error) ? PayloadCopy::Written
           : span.stopped                                   ? PayloadCopy::Stopped
           : span.mismatch                                  ? PayloadCopy::ChecksumMismatch
                                                            : PayloadCopy::Failed;
}

// The package's first `length` bytes, in a new heap buffer; null when they
// cannot be had, with the reason in *error.
unsigned char *readPackageHead(uint32_t length, uint32_t *error) {
    unsigned char *image = static_cast<unsigned char *>(LocalAlloc(LMEM_FIXED, length));
    if (image != nullptr && readPackageFile(0, image, length))
        return image;
    *error = image == nullptr ? ERROR_NOT_ENOUGH_MEMORY : packageFileError();
    return nullptr;
}
