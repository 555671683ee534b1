// Ways of copying a payload out of a package file into a new file, for the
// write step to choose from: bench/copy-benchmark.sh runs each of them in a
// process of its own and compares the times. The copying code uses Win32
// calls only, as the installer (which has no C run-time) would.
//
//   copy_variants.exe copy VARIANT PACKAGE OFFSET LENGTH TARGET [PAYLOAD]
//       copies LENGTH bytes from OFFSET of PACKAGE (or, for "copyfile", the
//       whole of PAYLOAD) to TARGET and prints
//       "ms=<whole time> flush_ms=<FlushFileBuffers alone> crc=<CRC-32C, hex>
//       peak_kib=<peak working set>"
//   copy_variants.exe crc FILE
//       prints the CRC-32C of the file by the table, not the instruction, so
//       that it checks the copies' checksums by another route
//   copy_variants.exe spawn PROGRAM COUNT
//       starts PROGRAM and waits for its end COUNT times; prints each time
//
// A variant is a way and its settings, joined by "+":
//   copyfile               CopyFileA of PAYLOAD, then FlushFileBuffers
//   loop                   ReadFile, WriteFile, CRC-32C, a chunk at a time
//   thread                 a second thread reads and takes the CRC into slots
//                          while this one writes the slots already filled
//   ovl                    FILE_FLAG_OVERLAPPED handles: the next chunk is read
//                          while the last one is written
//   map                    the package mapped a window at a time; WriteFile
//                          straight from the view
//   64k 128k 256k 512k 1m 2m 4m   the chunk (or window) size (default 1m)
//   slots2 slots3 slots4   slots for "thread" (default 2)
//   eof                    the file's end set to its length before writing
//   alloc                  its allocation set to its length before writing
//   noseq                  the package opened without FILE_FLAG_SEQUENTIAL_SCAN
//   wt                     the new file opened with FILE_FLAG_WRITE_THROUGH
//   nocrc                  no CRC-32C (to see what it costs)
//   bgflush                ("loop" only) a second thread calls
//                          FlushFileBuffers on the new file each time
//                          another 32 MiB (bgflush8: 8 MiB, bgflush128:
//                          128 MiB) has been written, so that the disk
//                          takes the data while the copy goes on
//   inflush                ("loop" only) FlushFileBuffers in the loop itself
//                          each time another 32 MiB has been written (no
//                          thread; the copy waits for each flush)
//   nomark                 the temporary file not marked for deletion
//   plain                  no temporary file: TARGET itself made with
//                          CREATE_NEW and GENERIC_WRITE alone, as CopyFileA
//                          makes its file, and no rename
//   reopen                 with plain: closed after the copy and opened
//                          again for the flush, as after CopyFileA
//   direct                 the new file opened with FILE_FLAG_NO_BUFFERING
//                          ("loop" and "thread" only): whole 4 KiB blocks
//                          are written, the last one padded, and the file's
//                          end set to its length afterwards
//
// Every way but copyfile writes as the installer does: a temporary file in
// the target's folder, made with CREATE_NEW and marked for deletion until
// it is flushed and renamed over TARGET.
#include <windows.h>
#include <psapi.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/crc32c.h"

struct Variant {
    enum Way { CopyFile, Loop, Thread, Overlapped, Map } way = Loop;
    uint32_t chunk = 1 << 20;
    uint32_t slots = 2;
    bool endOfFile = false;
    bool allocation = false;
    bool sequential = true;
    bool writeThrough = false;
    bool checksum = true;
    bool direct = false;
    bool mark = true;
    bool plain = false;
    bool reopen = false;
    uint32_t flushEvery = 0;
    bool flushInLoop = false;
};

static bool parseVariant(const char *text, Variant *variant) {
    char copy[256];
    if (strlen(text) >= sizeof copy)
        return false;
    strcpy(copy, text);
    for (char *part = strtok(copy, "+"); part != nullptr; part = strtok(nullptr, "+")) {
        if (!strcmp(part, "copyfile"))
            variant->way = Variant::CopyFile;
        else if (!strcmp(part, "loop"))
            variant->way = Variant::Loop;
        else if (!strcmp(part, "thread"))
            variant->way = Variant::Thread;
        else if (!strcmp(part, "ovl"))
            variant->way = Variant::Overlapped;
        else if (!strcmp(part, "map"))
            variant->way = Variant::Map;
        else if (!strcmp(part, "64k"))
            variant->chunk = 64 << 10;
        else if (!strcmp(part, "128k"))
            variant->chunk = 128 << 10;
        else if (!strcmp(part, "256k"))
            variant->chunk = 256 << 10;
        else if (!strcmp(part, "512k"))
            variant->chunk = 512 << 10;
        else if (!strcmp(part, "1m"))
            variant->chunk = 1 << 20;
        else if (!strcmp(part, "2m"))
            variant->chunk = 2 << 20;
        else if (!strcmp(part, "4m"))
            variant->chunk = 4 << 20;
        else if (!strncmp(part, "slots", 5) && part[5] >= '2' && part[5] <= '4' && part[6] == '\0')
            variant->slots = static_cast<uint32_t>(part[5] - '0');
        else if (!strcmp(part, "eof"))
            variant->endOfFile = true;
        else if (!strcmp(part, "alloc"))
            variant->allocation = true;
        else if (!strcmp(part, "noseq"))
            variant->sequential = false;
        else if (!strcmp(part, "wt"))
            variant->writeThrough = true;
        else if (!strcmp(part, "nocrc"))
            variant->checksum = false;
        else if (!strcmp(part, "direct"))
            variant->direct = true;
        else if (!strcmp(part, "bgflush"))
            variant->flushEvery = 32 << 20;
        else if (!strcmp(part, "bgflush8"))
            variant->flushEvery = 8 << 20;
        else if (!strcmp(part, "bgflush128"))
            variant->flushEvery = 128 << 20;
        else if (!strcmp(part, "inflush"))
            variant->flushEvery = 32 << 20, variant->flushInLoop = true;
        else if (!strcmp(part, "nomark"))
            variant->mark = false;
        else if (!strcmp(part, "plain"))
            variant->plain = true, variant->mark = false;
        else if (!strcmp(part, "reopen"))
            variant->reopen = true;
        else
            return false;
    }
    return true;
}

// What the copy loops are given: the package handle and the span in it, the
// new file, and where the checksum goes.
struct CopyJob {
    HANDLE from;
    uint64_t offset;
    uint64_t count;
    HANDLE to;
    uint32_t chunk;
    uint32_t slots;
    bool checksum;
    bool direct;
    uint32_t flushEvery;
    bool flushInLoop;
    uint32_t crc;
};

// Called once per chunk written; false cancels the copy. The benchmark's
// own counts the calls, so that the call is not optimised away.
static volatile uint64_t progressCalls = 0;
static bool progress(uint64_t done, uint64_t total) {
    progressCalls = progressCalls + 1;
    return done <= total;
}

static bool readExactlyAt(HANDLE file, uint64_t offset, unsigned char *buffer, uint32_t count) {
    while (count > 0) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(file, buffer, count, &got, &at))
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

static bool writeExactly(HANDLE file, const unsigned char *bytes, uint32_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, count, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// Unbuffered writes take whole blocks: the last chunk is padded with zeros
// (the buffers are chunk-sized, whole blocks), and the file's end is set to
// its length once everything is written.
constexpr uint32_t BLOCK_SIZE = 4096;

static bool writeChunk(const CopyJob *job, unsigned char *bytes, uint32_t count) {
    if (!job->direct)
        return writeExactly(job->to, bytes, count);
    uint32_t padded = (count + BLOCK_SIZE - 1) & ~(BLOCK_SIZE - 1);
    for (uint32_t i = count; i < padded; ++i)
        bytes[i] = 0;
    return writeExactly(job->to, bytes, padded);
}

static unsigned char *allocateBuffer(SIZE_T size) {
    return static_cast<unsigned char *>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// The flushing thread: one FlushFileBuffers each time `wake` is set, until
// `stop`. A failed flush is kept: the system may report a write error to
// one flush only, so the final flush alone would not see it.
struct Flusher {
    HANDLE file;
    HANDLE wake;
    volatile LONG stop;
    volatile LONG failed;
    DWORD error;
};

static DWORD WINAPI flushOnWake(void *context) {
    Flusher *flusher = static_cast<Flusher *>(context);
    for (;;) {
        WaitForSingleObject(flusher->wake, INFINITE);
        if (flusher->stop)
            return 0;
        if (!FlushFileBuffers(flusher->file) && !flusher->failed) {
            flusher->error = GetLastError();
            flusher->failed = 1;
        }
    }
}

// The write step's loop as it is: read a chunk, write it, take its checksum.
static bool copyByLoop(CopyJob *job) {
    unsigned char *buffer = allocateBuffer(job->chunk);
    if (buffer == nullptr)
        return false;
    Flusher flusher = {job->to, nullptr, 0, 0, 0};
    HANDLE flushing = nullptr;
    uint64_t lastWake = 0;
    if (job->flushEvery > 0 && !job->flushInLoop) {
        flusher.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        flushing = flusher.wake == nullptr ? nullptr
                                           : CreateThread(nullptr, 64 << 10, flushOnWake, &flusher,
                                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (flushing == nullptr)
            return false;
    }
    bool ok = true;
    uint64_t done = 0;
    uint32_t crc = 0;
    while (done < job->count) {
        uint64_t left = job->count - done;
        uint32_t chunk = left < job->chunk ? static_cast<uint32_t>(left) : job->chunk;
        if (!readExactlyAt(job->from, job->offset + done, buffer, chunk) || !writeChunk(job, buffer, chunk)) {
            ok = false;
            break;
        }
        if (job->checksum)
            crc = crc32cExtend(crc, buffer, chunk);
        done += chunk;
        if (job->flushEvery > 0 && done - lastWake >= job->flushEvery) {
            if (flushing != nullptr)
                SetEvent(flusher.wake);
            else if (!FlushFileBuffers(job->to)) {
                ok = false;
                break;
            }
            lastWake = done;
        }
        if (!progress(done, job->count)) {
            ok = false;
            break;
        }
    }
    if (flushing != nullptr) {
        DWORD error = GetLastError();
        flusher.stop = 1;
        SetEvent(flusher.wake);
        WaitForSingleObject(flushing, INFINITE);
        CloseHandle(flushing);
        CloseHandle(flusher.wake);
        SetLastError(error);
        if (ok && flusher.failed) {
            SetLastError(flusher.error);
            ok = false;
        }
    }
    job->crc = crc;
    return ok;
}

// Reading and writing on two threads. The reader fills the slots in turn
// (taking the checksum as it goes) and counts each one filled on `filled`;
// the writer writes them in the same turn and hands each one back on
// `free`. Either side stops the other through `stop`.
struct Pipe {
    CopyJob *job;
    unsigned char *slots[4];
    uint32_t sizes[4];
    HANDLE filled;
    HANDLE free;
    volatile LONG stop;
    bool readFailed;
    DWORD readError;
};

static DWORD WINAPI readSlots(void *context) {
    Pipe *pipe = static_cast<Pipe *>(context);
    CopyJob *job = pipe->job;
    uint32_t crc = 0;
    uint64_t done = 0;
    for (uint32_t slot = 0; done < job->count; slot = (slot + 1) % job->slots) {
        WaitForSingleObject(pipe->free, INFINITE);
        if (pipe->stop)
            return 0;
        uint64_t left = job->count - done;
        uint32_t chunk = left < job->chunk ? static_cast<uint32_t>(left) : job->chunk;
        if (!readExactlyAt(job->from, job->offset + done, pipe->slots[slot], chunk)) {
            pipe->readError = GetLastError();
            pipe->readFailed = true;
            ReleaseSemaphore(pipe->filled, 1, nullptr);
            return 0;
        }
        if (job->checksum)
            crc = crc32cExtend(crc, pipe->slots[slot], chunk);
        pipe->sizes[slot] = chunk;
        done += chunk;
        ReleaseSemaphore(pipe->filled, 1, nullptr);
    }
    job->crc = crc;
    return 0;
}

static bool copyByThread(CopyJob *job) {
    Pipe pipe = {};
    pipe.job = job;
    for (uint32_t i = 0; i < job->slots; ++i)
        if ((pipe.slots[i] = allocateBuffer(job->chunk)) == nullptr)
            return false;
    pipe.filled = CreateSemaphoreA(nullptr, 0, job->slots, nullptr);
    pipe.free = CreateSemaphoreA(nullptr, job->slots, job->slots, nullptr);
    HANDLE reader = CreateThread(nullptr, 64 << 10, readSlots, &pipe, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (pipe.filled == nullptr || pipe.free == nullptr || reader == nullptr)
        return false;
    bool ok = true;
    uint64_t done = 0;
    for (uint32_t slot = 0; done < job->count; slot = (slot + 1) % job->slots) {
        WaitForSingleObject(pipe.filled, INFINITE);
        if (pipe.readFailed) {
            SetLastError(pipe.readError);
            ok = false;
            break;
        }
        if (!writeChunk(job, pipe.slots[slot], pipe.sizes[slot])) {
            ok = false;
            break;
        }
        done += pipe.sizes[slot];
        if (!progress(done, job->count)) {
            ok = false;
            break;
        }
        ReleaseSemaphore(pipe.free, 1, nullptr);
    }
    if (!ok) {
        // The reader may be waiting for a free slot: one more lets it see
        // the stop.
        pipe.stop = 1;
        ReleaseSemaphore(pipe.free, 1, nullptr);
    }
    DWORD error = GetLastError();
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    CloseHandle(pipe.filled);
    CloseHandle(pipe.free);
    SetLastError(error);
    return ok;
}

// Both handles overlapped: the read of chunk N+1 is under way while chunk N
// is written at its offset; the checksum of N is taken in between.
static bool startAt(OVERLAPPED *at, uint64_t offset) {
    HANDLE event = at->hEvent;
    *at = OVERLAPPED{};
    at->hEvent = event;
    at->Offset = static_cast<DWORD>(offset);
    at->OffsetHigh = static_cast<DWORD>(offset >> 32);
    return true;
}

static bool finish(HANDLE file, OVERLAPPED *at, BOOL started, DWORD wanted) {
    DWORD count = 0;
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return false;
    if (!GetOverlappedResult(file, at, &count, TRUE))
        return false;
    return count == wanted;
}

static bool copyByOverlapped(CopyJob *job) {
    unsigned char *buffers[2] = {allocateBuffer(job->chunk), allocateBuffer(job->chunk)};
    OVERLAPPED reading = {}, writing = {};
    reading.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    writing.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (buffers[0] == nullptr || buffers[1] == nullptr || reading.hEvent == nullptr || writing.hEvent == nullptr)
        return false;
    uint32_t crc = 0;
    uint64_t done = 0;
    uint32_t chunk = job->count < job->chunk ? static_cast<uint32_t>(job->count) : job->chunk;
    startAt(&reading, job->offset);
    if (!finish(job->from, &reading, ReadFile(job->from, buffers[0], chunk, nullptr, &reading), chunk))
        return false;
    for (uint32_t current = 0; done < job->count; current ^= 1) {
        uint64_t next = done + chunk;
        uint64_t left = job->count - next;
        uint32_t nextChunk = next >= job->count ? 0 : left < job->chunk ? static_cast<uint32_t>(left) : job->chunk;
        BOOL readStarted = TRUE;
        if (nextChunk > 0) {
            startAt(&reading, job->offset + next);
            readStarted = ReadFile(job->from, buffers[current ^ 1], nextChunk, nullptr, &reading);
            if (!readStarted && GetLastError() != ERROR_IO_PENDING)
                return false;
        }
        startAt(&writing, done);
        BOOL writeStarted = WriteFile(job->to, buffers[current], chunk, nullptr, &writing);
        if (job->checksum)
            crc = crc32cExtend(crc, buffers[current], chunk);
        if (!finish(job->to, &writing, writeStarted, chunk))
            return false;
        if (nextChunk > 0 && !finish(job->from, &reading, readStarted, nextChunk))
            return false;
        done = next;
        chunk = nextChunk;
        if (!progress(done, job->count))
            return false;
    }
    job->crc = crc;
    CloseHandle(reading.hEvent);
    CloseHandle(writing.hEvent);
    return true;
}

// The package mapped one window at a time (windows start on the system's
// allocation granularity, so the first one begins a little before the
// payload); each window is written from the view and then unmapped, so
// that no more than one window of the package is in the working set.
static bool copyByMapping(CopyJob *job) {
    HANDLE mapping = CreateFileMappingA(job->from, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr)
        return false;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    uint64_t granularity = system.dwAllocationGranularity;
    uint32_t crc = 0;
    uint64_t done = 0;
    bool ok = true;
    while (ok && done < job->count) {
        uint64_t at = job->offset + done;
        uint64_t base = at & ~(granularity - 1);
        uint64_t left = job->count - done;
        uint32_t lead = static_cast<uint32_t>(at - base);
        uint32_t chunk = left < job->chunk - lead ? static_cast<uint32_t>(left) : job->chunk - lead;
        unsigned char *view = static_cast<unsigned char *>(MapViewOfFile(
            mapping, FILE_MAP_READ, static_cast<DWORD>(base >> 32), static_cast<DWORD>(base), lead + chunk));
        if (view == nullptr)
            ok = false;
        else {
            ok = writeExactly(job->to, view + lead, chunk);
            if (ok && job->checksum)
                crc = crc32cExtend(crc, view + lead, chunk);
            UnmapViewOfFile(view);
        }
        done += chunk;
        if (ok && !progress(done, job->count))
            ok = false;
    }
    CloseHandle(mapping);
    job->crc = crc;
    return ok;
}

static bool markForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

static bool renameOver(HANDLE file, const char *path) {
    struct {
        FILE_RENAME_INFO info;
        WCHAR rest[MAX_PATH];
    } rename = {};
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, rename.info.FileName, MAX_PATH);
    if (length == 0)
        return false;
    rename.info.FileNameLength = static_cast<DWORD>((length - 1) * sizeof(WCHAR));
    rename.info.ReplaceIfExists = TRUE;
    return SetFileInformationByHandle(file, FileRenameInfo, &rename, sizeof rename);
}

// When FlushFileBuffers was called and when it returned: the whole time
// less this is the copying alone.
static LARGE_INTEGER flushStart, flushEnd;

static bool flush(HANDLE file) {
    QueryPerformanceCounter(&flushStart);
    bool ok = FlushFileBuffers(file);
    QueryPerformanceCounter(&flushEnd);
    return ok;
}

static bool fail(const char *what) {
    fprintf(stderr, "copy_variants: %s failed (error %lu)\n", what, GetLastError());
    return false;
}

static bool copyByCopyFile(const char *payload, const char *target) {
    if (!CopyFileA(payload, target, FALSE))
        return fail("CopyFileA");
    HANDLE file = CreateFileA(target, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !flush(file))
        return fail("FlushFileBuffers");
    CloseHandle(file);
    return true;
}

// The installer's way around the copy: the package opened for reading, a
// temporary file beside the target marked for deletion, the copy, then
// flush, unmark and rename.
static bool copyIntoTemporary(const Variant &variant, const char *package, uint64_t offset, uint64_t count,
                              const char *target, uint32_t *crc) {
    DWORD readFlags = FILE_ATTRIBUTE_NORMAL | (variant.sequential ? FILE_FLAG_SEQUENTIAL_SCAN : 0) |
                      (variant.way == Variant::Overlapped ? FILE_FLAG_OVERLAPPED : 0);
    HANDLE from = CreateFileA(package, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, readFlags, nullptr);
    if (from == INVALID_HANDLE_VALUE)
        return fail("opening the package");
    char temporary[MAX_PATH];
    const char *slash = strrchr(target, '\\');
    if (slash == nullptr ||
        snprintf(temporary, sizeof temporary, "%.*sssi%08lx.tmp", static_cast<int>(slash - target + 1), target,
                 GetCurrentProcessId()) >= static_cast<int>(sizeof temporary))
        return fail("naming the temporary file");
    DWORD writeFlags = FILE_ATTRIBUTE_NORMAL | (variant.writeThrough ? FILE_FLAG_WRITE_THROUGH : 0) |
                       (variant.way == Variant::Overlapped ? FILE_FLAG_OVERLAPPED : 0) |
                       (variant.direct ? FILE_FLAG_NO_BUFFERING : 0);
    if (variant.direct && variant.way != Variant::Loop && variant.way != Variant::Thread)
        return fail("\"direct\" with this way");
    HANDLE to = variant.plain ? CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, writeFlags, nullptr)
                              : CreateFileA(temporary, GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                            writeFlags, nullptr);
    if (to == INVALID_HANDLE_VALUE)
        return fail("creating the temporary file");
    if (variant.mark && !markForDeletion(to, true))
        return fail("marking it for deletion");
    if (variant.allocation) {
        FILE_ALLOCATION_INFO allocation = {};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(count);
        if (!SetFileInformationByHandle(to, FileAllocationInfo, &allocation, sizeof allocation))
            return fail("FileAllocationInfo");
    }
    if (variant.endOfFile) {
        FILE_END_OF_FILE_INFO end = {};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(count);
        if (!SetFileInformationByHandle(to, FileEndOfFileInfo, &end, sizeof end))
            return fail("FileEndOfFileInfo");
    }
    CopyJob job = {from,
                   offset,
                   count,
                   to,
                   variant.chunk,
                   variant.slots,
                   variant.checksum,
                   variant.direct,
                   variant.flushEvery,
                   variant.flushInLoop,
                   0};
    bool copied = variant.way == Variant::Thread       ? copyByThread(&job)
                  : variant.way == Variant::Overlapped ? copyByOverlapped(&job)
                  : variant.way == Variant::Map        ? copyByMapping(&job)
                                                       : copyByLoop(&job);
    if (!copied)
        return fail("the copy");
    if (variant.direct) {
        FILE_END_OF_FILE_INFO end = {};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(count);
        if (!SetFileInformationByHandle(to, FileEndOfFileInfo, &end, sizeof end))
            return fail("FileEndOfFileInfo after the copy");
    }
    if (variant.plain && variant.reopen) {
        CloseHandle(to);
        to = CreateFileA(target, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (to == INVALID_HANDLE_VALUE)
            return fail("opening it again");
    }
    if (!flush(to))
        return fail("FlushFileBuffers");
    if ((variant.mark && !markForDeletion(to, false)) || (!variant.plain && !renameOver(to, target)))
        return fail("the rename");
    CloseHandle(to);
    CloseHandle(from);
    *crc = job.crc;
    return true;
}

static double milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

static int copyCommand(int argc, char **argv) {
    Variant variant;
    if (argc < 7 || !parseVariant(argv[2], &variant)) {
        fprintf(stderr, "copy_variants: copy VARIANT PACKAGE OFFSET LENGTH TARGET [PAYLOAD]\n");
        return 2;
    }
    uint64_t offset = _strtoui64(argv[4], nullptr, 10);
    uint64_t count = _strtoui64(argv[5], nullptr, 10);
    const char *target = argv[6];
    uint32_t crc = 0;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    bool ok = variant.way == Variant::CopyFile ? argc > 7 && copyByCopyFile(argv[7], target)
                                               : copyIntoTemporary(variant, argv[3], offset, count, target, &crc);
    QueryPerformanceCounter(&end);
    if (!ok)
        return 1;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    printf("ms=%.1f flush_ms=%.1f crc=%08x peak_kib=%lu\n", milliseconds(start, end),
           milliseconds(flushStart, flushEnd), crc, static_cast<unsigned long>(counters.PeakWorkingSetSize / 1024));
    return 0;
}

static int crcCommand(const char *path) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail("opening the file"), 1;
    static unsigned char buffer[1 << 20];
    uint32_t crc = 0;
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        crc = crc32cExtendPortable(crc, buffer, got);
    CloseHandle(file);
    printf("%08x\n", crc);
    return 0;
}

// Each start and wait of the program, in ms, one a line.
static int spawnCommand(const char *program, int count) {
    for (int i = 0; i < count; ++i) {
        char line[MAX_PATH + 2];
        snprintf(line, sizeof line, "\"%s\"", program);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        if (!CreateProcessA(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return fail("CreateProcessA"), 1;
        WaitForSingleObject(process.hProcess, INFINITE);
        QueryPerformanceCounter(&end);
        DWORD status = 1;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        if (status != 0)
            return fail("the started program"), 1;
        printf("%.1f\n", milliseconds(start, end));
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc >= 2 && !strcmp(argv[1], "copy"))
        return copyCommand(argc, argv);
    if (argc == 3 && !strcmp(argv[1], "crc"))
        return crcCommand(argv[2]);
    if (argc == 4 && !strcmp(argv[1], "spawn"))
        return spawnCommand(argv[2], atoi(argv[3]));
    fprintf(stderr, "copy_variants: copy | crc | spawn (see the source's first lines)\n");
    return 2;
}
