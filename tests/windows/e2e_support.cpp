// Shared pieces of the end-to-end tests.
#include "tests/windows/e2e_support.h"

#include <sstream>

#include <tlhelp32.h>
#include <winternl.h>

#include "tests/tools/ui_driver.h"

#include <gtest/gtest.h>

namespace e2e {

// Helpers that Windows tests use to prepare scratch folders and packages, and to watch the
// programs an installer starts. A test takes a folder, calls startRecording before it starts
// anything, since a child process gets its copy of the environment at its start, and then polls
// the log through waitForRecorded. For the write step, waitForWriteStep searches fresh process
// lists until a child turns up, and its id leads on to the window search. The waits are polling
// loops with a time limit, and state kept between calls is limited to the counters that keep
// folder and log names apart.
static void removeTree(const std::string &folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path);
            else {
                // DeleteFileA refuses a read-only file, so the attributes are reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        // Closed before the folder is removed: an open search can keep the directory in use.
        FindClose(search);
    }
    // Takes only an empty directory, hence after the loop. For a folder that never existed the
    // search fails, and so does this call, without effect.
    RemoveDirectoryA(folder.c_str());
}

std::string workFolder(const std::string &name) {
    // A new name for each call: a program of an earlier test may still be
    // letting go of its files in the folder it had.
    static int count = 0;
    // One counter serves every name: "a" and then "b" give a-1 and b-2.
    std::string folder = std::string(TEST_WORK_ROOT) + "\\" + name + "-" + std::to_string(++count);
    // The counter starts over with each test process, so a folder of this name may be left from an
    // earlier run.
    removeTree(folder);
    // CreateDirectoryA makes one level at a time, so the root comes first; if it is there already
    // the call just fails.
    CreateDirectoryA(TEST_WORK_ROOT, nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// A failed read raises no test failure here. waitForRecorded leans on that, as it polls a log that
// no program may have written yet.
Bytes readBytes(const std::string &path) {
    Bytes bytes;
    packager::readFile(path, &bytes);
    return bytes;
}

Bytes installerBytes() {
    return readBytes(INSTALLER_EXE);
}
Bytes recorderBytes() {
    return readBytes(RECORDER_EXE);
}

bool exists(const std::string &path) {
    // True for folders as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void writeBytes(const std::string &path, const Bytes &bytes) {
    // Wine lets go of a program's image a moment after the process has
    // ended; until then its file cannot be written again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (packager::writeFile(path, bytes))
            return;
        Sleep(50);
    }
    // Reached after 100 tries with 50 ms between them, about five seconds. The failure is not
    // fatal: the caller goes on.
    ADD_FAILURE() << "cannot write " << path;
}

void removeFile(const std::string &path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

Bytes packageBytes(std::string_view tag, std::string_view name, const Bytes &payload) {
    return packager::buildPackage(installerBytes(), tag, name, payload);
}

std::string writePackage(const std::string &folder, const std::string &fileName, std::string_view tag,
                         std::string_view name, const Bytes &payload) {
    std::string path = folder + "\\" + fileName;
    writeBytes(path, packager::buildPackage(installerBytes(), tag, name, payload));
    return path;
}

int removerCopies() {
    char temporary[MAX_PATH];
    GetTempPathA(MAX_PATH, temporary);
    WIN32_FIND_DATAA found;
    // GetTempPathA's result ends with a backslash, so the pattern is appended without one.
    HANDLE search = FindFirstFileA((std::string(temporary) + "ssr*.tmp").c_str(), &found);
    int count = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do
            ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return count;
}

Snapshot snapshot(const std::string &folder) {
    Snapshot entries;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A missing folder gives an empty snapshot, equal to that of an empty folder.
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue; // the folder's own times change with any file made and removed
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (name.rfind("recorder-", 0) == 0)
            continue; // the tests' own logs
        Entry entry;
        // Joins two 32-bit halves: high 1 and low 0 make 4294967296.
        entry.size = (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.writeTime = (static_cast<unsigned long long>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                          found.ftLastWriteTime.dwLowDateTime;
        entries[name] = entry;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return entries;
}

std::string startRecording(const std::string &folder, const std::string &watch) {
    // A new log each time: a program that a test started late cannot write
    // into the next test's log.
    static int count = 0;
    std::string log =
        folder + "\\recorder-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count) + ".log";
    removeFile(log);
    SetEnvironmentVariableA("RECORDER_LOG", log.c_str());
    // A null value deletes the variable, so a file watched by an earlier test is not watched in
    // this one.
    SetEnvironmentVariableA("RECORDER_WATCH", watch.empty() ? nullptr : watch.c_str());
    return log;
}

// Gives the text from after "name=" to the next tab or the line's end, and an empty string when
// the name is absent. In "program=a.exe", a tab, "parent=12", the name "parent" is found at 14,
// its value starts at 21, and with no further tab the result is "12".
static std::string field(const std::string &line, const std::string &name) {
    size_t start = line.find(name + "=");
    if (start == std::string::npos)
        return std::string();
    start += name.size() + 1;
    size_t end = line.find('\t', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<Started> recorded(const std::string &log) {
    Bytes bytes = readBytes(log);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<Started> started;
    // The "0" put before the parent's number keeps std::stoul from throwing when the field is
    // missing: "0" gives 0, and "01234" gives 1234, as the base is ten.
    for (std::string line; std::getline(lines, line);)
        started.push_back({field(line, "program"), field(line, "commandLine"), field(line, "directory"),
                           field(line, "watched"), static_cast<DWORD>(std::stoul("0" + field(line, "parent")))});
    return started;
}

std::vector<Started> waitForRecorded(const std::string &log, size_t count, DWORD timeoutMs) {
    DWORD started = GetTickCount();
    for (;;) {
        std::vector<Started> lines = recorded(log);
        // The log is read before the clock is checked, so even a timeout of 0 reads it once. The
        // unsigned subtraction stays right when the tick count wraps round to zero.
        if (lines.size() >= count || GetTickCount() - started > timeoutMs)
            return lines;
        Sleep(50);
    }
}

void pictureForTheGuide(const std::string &name) {
    char folder[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("SAVER_PICTURES", folder, MAX_PATH);
    // 0 means the variable is unset or empty; a value too long for the buffer returns the size it
    // needs, which is MAX_PATH or more.
    if (length == 0 || length >= MAX_PATH)
        return;
    Sleep(300); // the box drawn whole
    EXPECT_TRUE(uidriver::saveScreenshot(std::string(folder) + "\\" + name + ".bmp")) << name;
}

std::string windowsDirectory() {
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

// Each running process with its parent and its program's file name.
struct ProcessEntry {
    DWORD id, parent;
    std::string exe;
};

static std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> list;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        list.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    CloseHandle(snapshot);
    return list;
}

DWORD parentOf(DWORD process) {
    for (const ProcessEntry &entry : processes())
        if (entry.id == process)
            return entry.parent;
    return 0;
}

std::string commandLineOf(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process);
    if (handle == nullptr)
        return std::string();
    PROCESS_BASIC_INFORMATION basic = {};
    // These are local copies, but the pointers inside them are addresses in the other process.
    // Each step from the PEB to the parameters to the text therefore needs its own
    // ReadProcessMemory.
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    std::wstring line;
    if (NtQueryInformationProcess(handle, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
        ReadProcessMemory(handle, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(handle, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        // Length counts bytes, not characters: 44 bytes are 22 WCHARs.
        line.resize(parameters.CommandLine.Length / sizeof(WCHAR));
        if (!ReadProcessMemory(handle, parameters.CommandLine.Buffer, &line[0], parameters.CommandLine.Length, nullptr))
            line.clear();
    }
    CloseHandle(handle);
    // The first call only measures. For an empty line it returns 0, so the text is empty too.
    int size =
        WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), &text[0], size, nullptr, nullptr);
    return text;
}

DWORD waitForWriteStep(DWORD firstRun, DWORD timeoutMs) {
    // Kept across the rounds, so the child can still be matched by name once the first run has
    // ended and left the list.
    std::string exe;
    DWORD started = GetTickCount();
    for (;;) {
        std::vector<ProcessEntry> list = processes();
        for (const ProcessEntry &entry : list)
            if (entry.id == firstRun)
                exe = entry.exe;
        // A second pass, because the child may be listed before its parent. Comparing names passes
        // over other programs that the first run starts.
        for (const ProcessEntry &entry : list)
            if (entry.parent == firstRun && !exe.empty() && entry.exe == exe)
                return entry.id;
        if (GetTickCount() - started > timeoutMs)
            return 0;
        Sleep(5);
    }
}

HWND waitForWindowOf(DWORD process, DWORD timeoutMs) {
    uidriver::Process attached;
    attached.handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    attached.id = process;
    if (attached.handle == nullptr)
        return nullptr;
    HWND window = uidriver::waitForDialog(attached, timeoutMs);
    CloseHandle(attached.handle);
    return window;
}

// The timeout applies to each of the two waits, so the call can take about twice timeoutMs.
HWND waitForWriteStepWindow(DWORD firstRun, DWORD timeoutMs) {
    DWORD writer = waitForWriteStep(firstRun, timeoutMs);
    EXPECT_NE(writer, 0u) << "the user's run started no write step";
    if (writer == 0)
        return nullptr;
    EXPECT_NE(writer, firstRun);
    HWND window = waitForWindowOf(writer, timeoutMs);
    EXPECT_NE(window, nullptr) << "the write step showed no box";
    return window;
}

std::vector<std::string> temporaryFilesIn(const std::string &folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\ssi*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

std::string writeStepArguments(const std::string &path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    BY_HANDLE_FILE_INFORMATION information = {};
    EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << path;
    CloseHandle(file);
    char arguments[64];
    // Zero padding gives fixed widths: serial 1A2B, high 1 and low 2F become "/write-step
    // 00001A2B-000000010000002F", 37 characters.
    snprintf(arguments, sizeof arguments, "/write-step %08lX-%08lX%08lX", information.dwVolumeSerialNumber,
             information.nFileIndexHigh, information.nFileIndexLow);
    return arguments;
}

// Suspends and resumes every thread of a process at once (ntdll's own
// calls, which Wine has too).
extern "C" NTSTATUS NTAPI NtSuspendProcess(HANDLE process);
extern "C" NTSTATUS NTAPI NtResumeProcess(HANDLE process);

Throttle::Throttle(DWORD process, DWORD runMs, DWORD pauseMs)
    : process_(OpenProcess(PROCESS_SUSPEND_RESUME | SYNCHRONIZE, FALSE, process)) {
    EXPECT_NE(process_, nullptr) << "cannot hold process " << process;
    if (process_ == nullptr)
        return;
    thread_ = std::thread([this, runMs, pauseMs] {
        // The wait is both the running slice and the check for the process's end: only a timeout
        // means it is still alive. With runMs 10 and pauseMs 90 it runs about a tenth of the time.
        // stop_ is read between rounds, so each suspend is followed by its resume.
        while (!stop_ && WaitForSingleObject(process_, runMs) == WAIT_TIMEOUT) {
            NtSuspendProcess(process_);
            Sleep(pauseMs);
            NtResumeProcess(process_);
        }
    });
}

Throttle::~Throttle() {
    // The order matters: the thread uses process_ and stop_, so it is told to stop and joined
    // before the handle is closed. The join can last a whole round, runMs plus pauseMs.
    stop_ = true;
    // Not joinable when the process could not be opened, as no thread was started then.
    if (thread_.joinable())
        thread_.join();
    if (process_ != nullptr)
        CloseHandle(process_);
}

} // namespace e2e
