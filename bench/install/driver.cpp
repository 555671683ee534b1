// The benchmark's measuring side, a Windows program run under the same
// wineserver as the programs it measures. It starts one program as Explorer
// does, and writes a result file whose first line holds the figures:
//   visible_ms  from just before CreateProcess to the first poll that finds
//               the program's visible dialog (class #32770 with the control
//               given by --item);
//   install_ms  from just before the button press to the moment the started
//               saver noted (its performance-counter stamp, see stamp.cpp);
//   exit_ms     from the press to the program's exit;
//   peak_kib    the largest PeakWorkingSetSize that GetProcessMemoryInfo gave
//               for the program while it ran (polled with the dialog);
//   exit        the program's exit status.
// Unmeasured figures are "-". Two more lines follow, for checks:
// "dialog_text=" the found control's text, and "saver_command_line=" the
// command line that the saver was started with.
//
//   driver.exe --out RESULT [--item ID] [--press ID] [--settle MS]
//              [--stamp LOG] [--no-dialog] [--write-step] [--timeout MS] PROGRAM [ARGUMENTS]
//
// --item 1018 finds "INSTALL"; 65535 (a message box's text) finds a message
// box. --press 1 presses Install (or OK), 2 Exit (or Cancel). --settle is the
// pause between finding the dialog and pressing, as a user would take, so
// that the press does not wait for the dialog's first paint. --stamp names the
// saver's log (passed to it through the environment as BENCH_STAMP_LOG) and
// makes the driver wait for its line. --no-dialog only runs the program and
// measures its memory. --write-step runs PROGRAM as the installer runs its
// write step after Install: "/write-step" and the file's identity first.
// Everything after PROGRAM is passed on as it is.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/tools/ui_driver.h"

namespace {

LARGE_INTEGER frequency;

long long counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double milliseconds(long long from, long long to) {
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Options {
    std::string out, stamp, program, arguments;
    int item = 1018;
    int press = 1;
    DWORD settleMs = 300;
    DWORD timeoutMs = 180000;
    bool dialog = true;
    bool writeStep = false;
};

// The peak that the system reports for the process, kept across polls: it
// only grows, and the last poll before the process ends holds the most.
struct PeakWatch {
    SIZE_T peak = 0;
    unsigned samples = 0;
    unsigned failures = 0;
    void sample(HANDLE process) {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
            ++samples;
            if (counters.PeakWorkingSetSize > peak)
                peak = counters.PeakWorkingSetSize;
        } else {
            ++failures;
        }
    }
};

bool isDialogWithItem(HWND window, int item) {
    char name[32];
    return GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0 &&
           GetDlgItem(window, item) != nullptr;
}

HWND findDialog(const uidriver::Process &process, int item) {
    for (HWND window : uidriver::windowsOf(process))
        if (isDialogWithItem(window, item))
            return window;
    return nullptr;
}

bool ended(const uidriver::Process &process, DWORD waitMs) {
    return WaitForSingleObject(process.handle, waitMs) == WAIT_OBJECT_0;
}

// The saver's line in its log: "qpc=N<tab>pid=N<tab>commandLine=...".
struct Stamp {
    long long counter = 0;
    DWORD processId = 0;
    std::string commandLine;
};

// The saver's line, or a stamp with counter 0 while there is none.
Stamp stampIn(const std::string &log) {
    Stamp stamp;
    HANDLE file = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return stamp;
    char text[2048];
    DWORD got = 0;
    BOOL read = ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    if (!read)
        return stamp;
    text[got] = '\0';
    char *end = std::strchr(text, '\n');
    if (std::strncmp(text, "qpc=", 4) != 0 || end == nullptr)
        return stamp;
    *end = '\0';
    if (const char *pid = std::strstr(text, "\tpid="))
        stamp.processId = static_cast<DWORD>(std::strtoul(pid + 5, nullptr, 10));
    if (const char *line = std::strstr(text, "\tcommandLine="))
        stamp.commandLine = line + 13;
    stamp.counter = std::strtoll(text + 4, nullptr, 10);
    return stamp;
}

// The write step's arguments for the package at `path`, as the installer
// passes them after Install: the file's volume serial number and index.
std::string writeStepArguments(const std::string &path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information = {};
    GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    char arguments[64];
    std::snprintf(arguments, sizeof arguments, " /write-step %08lX-%08lX%08lX", information.dwVolumeSerialNumber,
                  information.nFileIndexHigh, information.nFileIndexLow);
    return arguments;
}

bool parse(int argc, char **argv, Options *options) {
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string option = argv[i];
        if (option == "--no-dialog") {
            options->dialog = false;
            continue;
        }
        if (option == "--write-step") {
            options->writeStep = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (option == "--out")
            options->out = value;
        else if (option == "--item")
            options->item = std::atoi(value);
        else if (option == "--press")
            options->press = std::atoi(value);
        else if (option == "--settle")
            options->settleMs = static_cast<DWORD>(std::atol(value));
        else if (option == "--stamp")
            options->stamp = value;
        else if (option == "--timeout")
            options->timeoutMs = static_cast<DWORD>(std::atol(value));
        else
            return false;
    }
    if (i >= argc || options->out.empty())
        return false;
    options->program = argv[i];
    if (options->writeStep)
        options->arguments = writeStepArguments(options->program);
    for (++i; i < argc; ++i) {
        std::string argument = argv[i];
        bool quote = argument.empty() || argument.find(' ') != std::string::npos;
        options->arguments += " " + (quote ? "\"" + argument + "\"" : argument);
    }
    return true;
}

std::string figure(bool known, double value) {
    if (!known)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: driver --out RESULT [--item ID] [--press ID] [--settle MS] [--stamp LOG] "
                     "[--no-dialog] [--timeout MS] PROGRAM [ARGUMENTS]\n");
        return 100;
    }
    QueryPerformanceFrequency(&frequency);
    if (!options.stamp.empty()) {
        DeleteFileA(options.stamp.c_str());
        SetEnvironmentVariableA("BENCH_STAMP_LOG", options.stamp.c_str());
    }

    std::string folder = options.program.substr(0, options.program.find_last_of("\\/"));
    std::string commandLine = "\"" + options.program + "\"" + options.arguments;
    long long started = counter();
    uidriver::Process process = uidriver::start(commandLine, folder);
    if (process.handle == nullptr) {
        std::fprintf(stderr, "driver: cannot start %s (error %lu)\n", options.program.c_str(),
                     static_cast<unsigned long>(process.startError));
        return 101;
    }

    PeakWatch watch;
    bool visible = false, pressed = false;
    std::string dialogText;
    long long shown = 0, press = 0, exited = 0;
    auto timedOut = [&] { return milliseconds(started, counter()) > options.timeoutMs; };
    bool done = false;

    if (options.dialog) {
        HWND dialog = nullptr;
        // Polled every millisecond: closer polling would make the wineserver,
        // which the program needs too, busy with the driver's questions.
        while (!done) {
            watch.sample(process.handle);
            dialog = findDialog(process, options.item);
            if (dialog != nullptr) {
                shown = counter();
                visible = true;
                dialogText = uidriver::itemText(dialog, options.item);
                break;
            }
            done = ended(process, 1) || timedOut();
        }
        if (visible) {
            long long settleEnd = shown + options.settleMs * frequency.QuadPart / 1000;
            while (counter() < settleEnd && !ended(process, 1))
                watch.sample(process.handle);
            press = counter();
            uidriver::pressButton(dialog, options.press);
            pressed = true;
        }
    }
    // Waiting on the process itself, so that its end is seen at once.
    while (!ended(process, 1)) {
        watch.sample(process.handle);
        if (timedOut())
            break;
    }
    bool finished = ended(process, 0);
    if (finished)
        exited = counter();
    DWORD status = uidriver::waitForExit(process, 1);

    Stamp stamp;
    if (!options.stamp.empty() && pressed && finished) {
        // The saver was started before the program ended; give it the time
        // a Wine process takes to come up.
        long long deadline = counter() + 30 * frequency.QuadPart;
        while ((stamp = stampIn(options.stamp)).counter == 0 && counter() < deadline)
            Sleep(1);
        // Let the saver end before the next run removes its file.
        if (HANDLE saver = stamp.processId ? OpenProcess(SYNCHRONIZE, FALSE, stamp.processId) : nullptr) {
            WaitForSingleObject(saver, 10000);
            CloseHandle(saver);
        }
    }

    bool stamped = stamp.counter != 0 && stamp.counter > press;
    // One line of figures, then what the dialog and the saver showed, for
    // the benchmark's checks.
    std::string line = "visible_ms=" + figure(visible, milliseconds(started, shown)) +
                       " install_ms=" + figure(stamped, milliseconds(press, stamp.counter)) +
                       " exit_ms=" + figure(pressed && finished, milliseconds(press, exited)) +
                       " peak_kib=" + (watch.samples > 0 ? std::to_string(watch.peak / 1024) : std::string("-")) +
                       " samples=" + std::to_string(watch.samples) +
                       " exit=" + (finished ? std::to_string(status) : std::string("timeout")) + "\n" +
                       "dialog_text=" + dialogText + "\n" + "saver_command_line=" + stamp.commandLine + "\n";
    FILE *out = std::fopen(options.out.c_str(), "wb");
    if (out == nullptr || std::fputs(line.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "driver: cannot write %s\n", options.out.c_str());
        return 102;
    }
    if (!options.stamp.empty())
        DeleteFileA(options.stamp.c_str());
    return finished ? 0 : 103;
}
