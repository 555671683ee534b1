// Shared pieces of the end-to-end tests: scratch folders, packages made with
// the packager library, snapshots of folders, and the recorder's log.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "packager/package_format.h"

namespace e2e {

using packager::Bytes;

// A new, empty scratch folder for one test.
std::string workFolder(const std::string &name);

Bytes installerBytes();
Bytes recorderBytes();

// A package made of the built installer, the tag, the name and the payload.
Bytes packageBytes(std::string_view tag, std::string_view name, const Bytes &payload);

// Writes a package made of the built installer, the tag, the name and the
// payload into folder\fileName, and gives its path.
std::string writePackage(const std::string &folder, const std::string &fileName, std::string_view tag,
                         std::string_view name, const Bytes &payload);

Bytes readBytes(const std::string &path);
bool exists(const std::string &path);
void writeBytes(const std::string &path, const Bytes &bytes);
void removeFile(const std::string &path);

// Names, sizes and write times of a folder's entries (not recursive, and
// leaving out the recorder's logs): equal
// snapshots mean nothing was created, changed or deleted there.
struct Entry {
    unsigned long long size;
    unsigned long long writeTime;
    bool operator==(const Entry &other) const { return size == other.size && writeTime == other.writeTime; }
};
using Snapshot = std::map<std::string, Entry>;
Snapshot snapshot(const std::string &folder);

// How many remover copies (files or folders "ssr*.tmp") the temporary
// folder holds now.
int removerCopies();

// One line of the recorder's log: how a stand-in program was started.
struct Started {
    std::string program;
    std::string commandLine;
    std::string directory;
    std::string watched; // size of the watched file at start, "-" if none
    DWORD parent = 0;    // the process that started it
};

// Points RECORDER_LOG (and RECORDER_WATCH, if given) of this process, and
// so of every program the installer starts, at a fresh log in `folder`.
std::string startRecording(const std::string &folder, const std::string &watch = "");

std::vector<Started> recorded(const std::string &log);

// The log's lines once it holds `count` of them, or what it holds after
// `timeoutMs`.
std::vector<Started> waitForRecorded(const std::string &log, size_t count, DWORD timeoutMs);

std::string windowsDirectory();

// When SAVER_PICTURES names a folder, saves the screen there as
// `name`.bmp, for the user guide; otherwise does nothing.
void pictureForTheGuide(const std::string &name);

// The process that started `process`, 0 when it is unknown.
DWORD parentOf(DWORD process);

// The command line that `process` was started with, as its own memory holds
// it; empty when it cannot be read.
std::string commandLineOf(DWORD process);

// The installer's write step: the running process started by `firstRun`
// from the same package file, waited for up to `timeoutMs`; 0 if none.
DWORD waitForWriteStep(DWORD firstRun, DWORD timeoutMs);

// A dialog or message box of that process (one the test did not start),
// waited for as uidriver::waitForDialog waits; null if none came.
HWND waitForWindowOf(DWORD process, DWORD timeoutMs);

// The box that the write step of `firstRun` shows (Retry/Cancel, the
// damaged package): a window of a process other than the first run, which
// the first run started from the same file. Null, with a test failure, when
// there is none.
HWND waitForWriteStepWindow(DWORD firstRun, DWORD timeoutMs);

// The names of the writer's temporary files (ssi*.tmp) in `folder`.
std::vector<std::string> temporaryFilesIn(const std::string &folder);

// The write step's arguments for the file at `path`: "/write-step", its
// volume's serial number and its index, as the user's run passes them.
std::string writeStepArguments(const std::string &path);

// Slows a process down as a slow disk would, from now until it ends or the
// throttle goes: the process runs for `runMs` of every `runMs` + `pauseMs`,
// and is held (all its threads suspended) for the rest. What the process
// measures of the time passing, and the windows it shows meanwhile, are
// those of a long copy; it answers messages only while it runs.
class Throttle {
public:
    Throttle(DWORD process, DWORD runMs, DWORD pauseMs);
    ~Throttle();
    Throttle(const Throttle &) = delete;
    Throttle &operator=(const Throttle &) = delete;

private:
    HANDLE process_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace e2e
