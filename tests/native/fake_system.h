// Fakes of the services, the message boxes and the dialogs, so that the
// routes and runInstaller run on the host: an in-memory file system, the
// user's answers given in advance, and a journal of every step the
// installer took, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/own_path.h"
#include "steps/route_run.h"

namespace fake {

using Bytes = std::vector<unsigned char>;

struct System {
    std::string windowsDirectory = "C:\\WINDOWS";
    // Every file and folder that exists, by its exact path.
    std::map<std::string, Bytes> files;
    // The installer's own file as it was when opened: openPackageFile takes
    // it from files, and a test may cut it short afterwards (a program that
    // ignores sharing, a network share that goes away).
    Bytes package;
    bool packageOpen = false;
    std::string packagePath;               // the path it was opened by
    FileIdentity packageIdentity = {0, 0}; // its identity, as its handle gives it
    // The write step's running image: the file it was started from, and
    // its bytes as they were then.
    std::string imagePath;
    Bytes image;
    std::uint32_t lastReadError = 0;
    // Bytes the package loses at its end when its payload is about to be
    // copied: once all checks were made on it.
    std::size_t packageLosesBeforeCopy = 0;
    // Each readPackageFile: offset and count.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> packageReads;
    // The next writes of a path fail, with these error codes, one a write.
    std::map<std::string, std::deque<std::uint32_t>> writeFailures;
    // The user's answers: true presses the button with id 1 (Install,
    // Download), false the other one; true presses Retry, false Cancel.
    std::deque<bool> dialogAnswers;
    // What other programs do while a dialog is open, before it is answered.
    std::function<void()> whileDialogOpen;
    // The next opens of a path for reading fail, with these error codes,
    // one an open (a program that holds the file, a file with no access).
    std::map<std::string, std::deque<std::uint32_t>> readFailures;
    // True presses Retry, false Cancel, in every Retry/Cancel box.
    std::deque<bool> retryAnswers;
    // What other programs do while a Retry/Cancel box is open.
    std::function<void()> whileRetryOpen;
    // The write step runs as a nested runInstaller in write-step mode, with
    // the globals of a process of its own, unless the user declines the
    // elevation prompt, or it cannot be started (these codes, one a try).
    bool elevationDeclined = false;
    std::deque<std::uint32_t> writeStepStartFailures;
    // Each file's identity (volume serial and index), given on first use;
    // a test that puts another file at a path gives it a new one.
    std::map<std::string, FileIdentity> identities;
    // What happens as the write step starts: the program it runs is the
    // file at the opened package's path then.
    std::function<void()> asWriteStepStarts;
    // The arguments of each write step started.
    std::vector<std::string> writeStepArguments;
    // Whether the last dialog's Install carried the shield.
    bool shield = false;
    // The write step's own image cannot be opened (or read): this code.
    std::uint32_t ownImageFailure = 0;
    // The write step's exit status as the user's run gets it, in place of
    // the one it gave (a process killed or crashed), one a run.
    std::deque<std::uint32_t> writeStepStatusOverrides;
    // Programs that exist but cannot be started.
    std::set<std::string> unstartable;
    // One line a step: "dialog INSTALL: <name>", "dialog ERR",
    // "write <path>" (from memory or from the package), "write failed
    // <path>: <code>", "checksum mismatch <path>", "ask retry <path>:
    // <code>", "damaged box", "name not in code page box", "open <target> | <parameters>",
    // "start <program> | <command line>", "start failed <program>", "write
    // step" (its own steps follow), "write step status <status>", "elevation declined", "write step not started:
    // <code>", "ask retry read <path>: <code>", "ask retry remove <path>:
    // <code>", "remover <path> for <tag>", "entry <key>", "entry removed
    // <key>", "delete <path>", "ask remove <name>", "forget setting",
    // "remover removal started", "remover removal not started: <code>",
    // "remover removed <path>", "remover kept <path>", "entry not removed
    // <key>: <code>", "former folder removed <folder>".
    std::vector<std::string> journal;
    // The code pages: the system's is ISO 8859-1 here (every byte is the
    // character of that number, nothing beyond U+00FF); the process's is
    // UTF-8 while the manifest's setting holds, the system's otherwise.
    bool utf8Process = true;
    std::string systemDirectory = "C:\\WINDOWS\\system32";
    std::string programFiles = "C:\\Program Files";
    std::string userPrograms = "C:\\Users\\someone\\AppData\\Local\\Programs";
    // The answers to the offer to install for the user only, after a
    // declined elevation prompt: true for Yes.
    std::deque<bool> forUserOnlyAnswers;
    // The entries in the list of installed programs, by root ("HKLM " or
    // "HKCU ") and key: each value's
    // name and its text (numbers written out).
    std::map<std::string, std::map<std::string, std::string>> entries;
    // The steps that leave or undo the removal, in order (the remover,
    // the entry, deletes, the setting, the remover's own removal): kept
    // apart from the journal, whose steps the install tests follow.
    std::vector<std::string> removalJournal;
    // The user's screen saver setting (SCRNSAVE.EXE), empty for none.
    std::string screenSaverSetting;
    // Short (8.3) paths and the long path of the file each leads to; a
    // short path leads nowhere once its file is gone.
    std::map<std::string, std::string> shortPaths;
    // The answer to "Remove <name>?": true for Yes.
    std::deque<bool> removeAnswers;
    // The next starts of the remover's copy fail, with these codes, one a
    // start (a temporary folder that is full or missing).
    std::deque<std::uint32_t> copyStartFailures;
    // Files that cannot be deleted, and entries (by key) that cannot be
    // removed, with the code, one a try.
    std::map<std::string, std::deque<std::uint32_t>> deleteFailures;
    // What the services handed out; the installer never frees it.
    std::vector<std::unique_ptr<unsigned char[]>> allocations;

    // Installed file names ("Ocean Waves.scr") that another run holds, and
    // the claims this run made ("write step: " before the write step's).
    std::set<std::string> heldByOtherRuns;
    std::vector<std::string> claims;
    // Targets whose copy the user stops with the progress window's Cancel
    // (once each).
    std::set<std::string> copiesStopped;
};

// The fake system of the running test.
System &system();

// A new system, and the installer's run state as at the start of a run.
void reset();

// A file's identity, given on first use.
FileIdentity identityOf(const std::string &path);

// Renames the file `from` over `to`, as a program that ignores sharing
// could: `to` then has the other file's bytes and identity.
void renameOver(const std::string &from, const std::string &to);

// What runInstaller hands a route, for a run of that mode: the tests that
// call a route themselves pass it.
const RouteRun &route(RunMode mode);

// runInstaller for a run of that mode (ownPath set already); the write
// step run alone is told the identity of its own file, as the user's run
// would tell it.
int runInstallerIn(RunMode mode);

} // namespace fake
