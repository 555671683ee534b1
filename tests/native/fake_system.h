// Fakes of the services, the message boxes and the dialogs, so that the
// routes and runInstaller run on the host: an in-memory file system, the
// user's answers given in advance, and a journal of every step the
// installer took, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fake {

using Bytes = std::vector<unsigned char>;

struct System {
    std::string windowsDirectory = "C:\\WINDOWS";
    // Every file and folder that exists, by its exact path.
    std::map<std::string, Bytes> files;
    // The next writes of a path fail, with these error codes, one a write.
    std::map<std::string, std::deque<std::uint32_t>> writeFailures;
    // The user's answers: true presses the button with id 1 (Install,
    // Download), false the other one; true presses Retry, false Cancel.
    std::deque<bool> dialogAnswers;
    std::deque<bool> retryAnswers;
    // Programs that exist but cannot be started.
    std::set<std::string> unstartable;
    // One line a step: "dialog INSTALL: <name>", "dialog ERR",
    // "write <path>", "write failed <path>: <code>", "ask retry <path>:
    // <code>", "damaged box", "open <target> | <parameters>",
    // "start <program> | <command line>", "start failed <program>".
    std::vector<std::string> journal;
    // What the services handed out; the installer never frees it.
    std::vector<std::unique_ptr<unsigned char[]>> allocations;
};

// The fake system of the running test.
System &system();

// A new system, and the installer's globals as at the start of a run.
void reset();

} // namespace fake
