// The copy's progress window and one run at a time for each installed
// file, end to end under Wine. A copy on this machine's disk lasts a
// fraction of a second, so the tests slow the writing process down as a
// slow disk would (e2e::Throttle): it then runs long enough for the window
// to show, and for a user to press its Cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "system/one_run.h"
#include "tests/tools/ui_driver.h"
#include "tests/windows/e2e_support.h"

namespace {

using e2e::Bytes;

constexpr DWORD TIMEOUT = 20000;
// Large enough that, held back, the copy takes several seconds.
constexpr size_t LARGE_PAYLOAD = 96u << 20;
// The writing process runs 2 ms of every 42.
constexpr DWORD RUN_MS = 2;
constexpr DWORD PAUSE_MS = 40;

// The progress bar of a progress window, or null when it has none.
HWND barOf(HWND window) {
    return FindWindowExA(window, nullptr, PROGRESS_CLASSA, nullptr);
}

// The bar's position (0-100), or -1 when the window does not answer within
// `timeoutMs`.
int barPosition(HWND bar, DWORD timeoutMs = TIMEOUT) {
    DWORD_PTR position = 0;
    if (!SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, timeoutMs, &position))
        return -1;
    return static_cast<int>(position);
}

// Every thread of a process but the one that shows its windows, held for
// as long as this lives (or until let go): the copy's flushes, the last one
// too, then wait as a slow disk makes them wait, while the window's thread
// runs on.
class OtherThreadsHeld {
public:
    OtherThreadsHeld(DWORD process, DWORD windowThread) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != process || entry.th32ThreadID == windowThread)
                continue;
            HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
            if (thread != nullptr && SuspendThread(thread) != static_cast<DWORD>(-1))
                held_.push_back(thread);
        }
        CloseHandle(snapshot);
    }
    ~OtherThreadsHeld() { letGo(); }
    OtherThreadsHeld(const OtherThreadsHeld &) = delete;
    OtherThreadsHeld &operator=(const OtherThreadsHeld &) = delete;

    size_t count() const { return held_.size(); }
    void letGo() {
        for (HANDLE thread : held_) {
            ResumeThread(thread);
            CloseHandle(thread);
        }
        held_.clear();
    }

private:
    std::vector<HANDLE> held_;
};

// Whether the process has loaded user32.dll, the window library, by now;
// the enumeration itself must work (kernel32.dll is in every process).
bool hasLoadedWindowLibrary(HANDLE process) {
    HMODULE modules[256] = {};
    DWORD needed = 0;
    if (!EnumProcessModules(process, modules, sizeof modules, &needed)) {
        ADD_FAILURE() << "cannot list the modules: " << GetLastError();
        return false;
    }
    bool kernel = false, user = false;
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 256; ++i) {
        char name[MAX_PATH] = {};
        GetModuleBaseNameA(process, modules[i], name, sizeof name);
        kernel = kernel || lstrcmpiA(name, "kernel32.dll") == 0;
        user = user || lstrcmpiA(name, "user32.dll") == 0;
    }
    EXPECT_TRUE(kernel) << "the module list lacks kernel32.dll";
    return user;
}

// The window in front once `expected` is, or after a few seconds: a window
// of a held-back process becomes active only when it runs again.
HWND foregroundOnceItIs(HWND expected) {
    for (DWORD waited = 0; GetForegroundWindow() != expected && waited < 5000; waited += 20)
        Sleep(20);
    return GetForegroundWindow();
}

class Progress : public testing::Test {
protected:
    void SetUp() override {
        folder = e2e::workFolder("progress");
        windows = e2e::windowsDirectory();
        launcher = windows + "\\rundll32.exe";
        e2e::writeBytes(launcher, e2e::recorderBytes());
        saver = windows + "\\Long Copy.scr";
        otherSaver = windows + "\\Other Copy.scr";
        e2e::writeBytes(saver, oldSaver);
        e2e::removeFile(otherSaver);
        // A program (so that it can be started once installed) with enough
        // bytes after it to make a long copy.
        payload = e2e::recorderBytes();
        size_t program = payload.size();
        payload.resize(LARGE_PAYLOAD);
        for (size_t i = program; i < payload.size(); ++i)
            payload[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
        package = e2e::writePackage(folder, "Setup.exe", "SCR", "Long Copy", payload);
        log = e2e::startRecording(folder);
    }
    void TearDown() override {
        e2e::removeFile(saver);
        e2e::removeFile(otherSaver);
        e2e::removeFile(launcher);
        for (const std::string &name : e2e::temporaryFilesIn(windows))
            e2e::removeFile(windows + "\\" + name);
    }

    // Presses Install in the package's dialog and gives its write step,
    // held back from then on.
    DWORD installThroughWriteStep(const uidriver::Process &process) {
        HWND dialog = uidriver::waitForDialog(process, TIMEOUT);
        EXPECT_NE(dialog, nullptr) << "no INSTALL dialog";
        if (dialog == nullptr)
            return 0;
        uidriver::pressButton(dialog, IDOK);
        DWORD writer = e2e::waitForWriteStep(process.id, TIMEOUT);
        EXPECT_NE(writer, 0u) << "no write step";
        return writer;
    }

    // The window shows the saver's name and a bar that has moved on but
    // not to the end.
    static void expectProgressWindow(HWND window) {
        ASSERT_NE(window, nullptr) << "no progress window";
        EXPECT_EQ(uidriver::windowText(window), "Long Copy");
        HWND bar = barOf(window);
        ASSERT_NE(bar, nullptr) << "the window has no progress bar";
        int position = barPosition(bar);
        EXPECT_GT(position, 0) << "the bar has not moved";
        EXPECT_LT(position, 100) << "the copy ended before the test could look";
        EXPECT_TRUE(uidriver::hasItem(window, IDCANCEL));
    }

    // Every window the process shows, held back, until it ends; each is
    // checked as a progress window while the copy is still going on.
    // *loadedWindows, where given, tells whether it ever had the window
    // library loaded meanwhile.
    static std::vector<HWND> windowsUntilItEnds(const uidriver::Process &process, bool *loadedWindows = nullptr) {
        std::vector<HWND> seen;
        e2e::Throttle slow(process.id, RUN_MS, PAUSE_MS);
        while (WaitForSingleObject(process.handle, 20) == WAIT_TIMEOUT) {
            if (loadedWindows != nullptr && !*loadedWindows)
                *loadedWindows = hasLoadedWindowLibrary(process.handle);
            for (HWND window : uidriver::windowsOf(process))
                if (std::find(seen.begin(), seen.end(), window) == seen.end()) {
                    seen.push_back(window);
                    expectProgressWindow(window);
                }
        }
        return seen;
    }

    void expectOldSaverKeptAndNoDebris() {
        EXPECT_EQ(e2e::readBytes(saver), oldSaver) << "the old saver must stay";
        EXPECT_TRUE(e2e::temporaryFilesIn(windows).empty()) << "a temporary file was left";
    }

    const Bytes oldSaver = Bytes(300, 'o');
    std::string folder, windows, launcher, saver, otherSaver, package, log;
    Bytes payload;
};

// Cancel in the window, Enter on Cancel (its one button, focused) and
// Escape all stop the copy: the old saver stays, the temporary file goes,
// nothing is started, and the run ends as not started.
TEST_F(Progress, CancelEnterAndEscapeStopTheCopyAndKeepTheOldFile) {
    const struct {
        const char *how;
        WORD key; // 0: the Cancel button, pressed as a click does
    } ways[] = {{"Cancel", 0}, {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        uidriver::Process process = uidriver::startAsExplorer(package);
        DWORD writer = installThroughWriteStep(process);
        ASSERT_NE(writer, 0u);
        {
            e2e::Throttle slow(writer, RUN_MS, PAUSE_MS);
            HWND window = e2e::waitForWindowOf(writer, TIMEOUT);
            expectProgressWindow(window);
            if (way.key == 0) {
                Sleep(300); // drawn in the moments the process runs
                e2e::pictureForTheGuide("progress-window");
                uidriver::pressButton(window, IDCANCEL);
            } else {
                uidriver::pressKey(window, way.key);
            }
            EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
        }
        expectOldSaverKeptAndNoDebris();
        EXPECT_TRUE(e2e::recorded(log).empty()) << "a cancelled install starts nothing";
    }
}

// Cancel pressed once the bar shows 100 %, while the last flush is still
// under way (held here, as a slow disk holds it), stops the install as
// Cancel does earlier: the window answers until the file is in place, the
// old saver stays, nothing is started, and the run ends as not started.
TEST_F(Progress, CancelAtOneHundredPercentBeforeTheFileIsInPlaceStillStops) {
    uidriver::Process process = uidriver::startAsExplorer(package);
    DWORD writer = installThroughWriteStep(process);
    ASSERT_NE(writer, 0u);
    HWND window = nullptr;
    std::unique_ptr<OtherThreadsHeld> flushes;
    {
        e2e::Throttle slow(writer, RUN_MS, PAUSE_MS);
        window = e2e::waitForWindowOf(writer, TIMEOUT);
        expectProgressWindow(window);
        flushes = std::make_unique<OtherThreadsHeld>(writer, GetWindowThreadProcessId(window, nullptr));
    }
    ASSERT_GT(flushes->count(), 0u) << "the copy has no thread of its own to hold";
    // From here the copy runs at full speed, up to its last flush.
    HWND bar = barOf(window);
    ASSERT_NE(bar, nullptr);
    int position = 0;
    for (DWORD waited = 0; position >= 0 && position < 100 && waited < TIMEOUT; waited += 20) {
        Sleep(20);
        position = barPosition(bar, 2000);
    }
    // Looked at, not asserted: the run is taken to its end either way.
    EXPECT_EQ(position, 100) << "the window did not answer at the end of the copy";
    Sleep(300); // the window still answers while the flush waits
    EXPECT_EQ(barPosition(bar, 2000), 100);
    uidriver::pressButton(window, IDCANCEL);
    flushes->letGo();
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);
    expectOldSaverKeptAndNoDebris();
    EXPECT_TRUE(e2e::recorded(log).empty()) << "a cancelled install starts nothing";
}

// A write that fails shows its Retry box as the progress window's own; once
// the file is free, Retry writes it, the window goes, and the saver starts.
TEST_F(Progress, TheRetryBoxOfAFailedCopyBelongsToTheProgressWindow) {
    HANDLE held = CreateFileA(saver.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    uidriver::Process process = uidriver::startAsExplorer(package);
    DWORD writer = installThroughWriteStep(process);
    ASSERT_NE(writer, 0u);
    HWND window = nullptr;
    HWND box = nullptr;
    {
        e2e::Throttle slow(writer, RUN_MS, PAUSE_MS);
        window = e2e::waitForWindowOf(writer, TIMEOUT);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(barOf(window), nullptr);
        // The box comes once the copy is done and the rename is refused.
        for (DWORD waited = 0; box == nullptr && waited < TIMEOUT; waited += 50) {
            Sleep(50);
            for (HWND candidate : uidriver::windowsOf(uidriver::Process{nullptr, writer}))
                if (candidate != window)
                    box = candidate;
        }
    }
    ASSERT_NE(box, nullptr) << "no Retry box";
    EXPECT_EQ(GetWindow(box, GW_OWNER), window) << "the box is not the progress window's";
    EXPECT_NE(uidriver::messageBoxText(box).find(saver), std::string::npos);
    CloseHandle(held);
    uidriver::pressButton(box, IDRETRY);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
    EXPECT_FALSE(IsWindow(window)) << "the progress window outlived its run";
    EXPECT_EQ(e2e::readBytes(saver), payload);
    EXPECT_TRUE(e2e::temporaryFilesIn(windows).empty());
}

// "/SILENT" shows the progress and nothing else (an elevated run writes in
// its own process); "/S" and "/VERYSILENT" show no window at all, however
// long the copy takes. Each installs.
TEST_F(Progress, SilentShowsOnlyTheProgressAndVerySilentShowsNothing) {
    const struct {
        const char *switches;
        bool showsProgress;
    } cases[] = {{"/SILENT", true}, {"/S", false}, {"/VERYSILENT", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.switches);
        e2e::writeBytes(saver, oldSaver);
        uidriver::Process process = uidriver::startProgram(package, "\"" + package + "\" " + c.switches, folder);
        ASSERT_NE(process.handle, nullptr);
        std::vector<HWND> seen = windowsUntilItEnds(process);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0u);
        EXPECT_EQ(seen.size(), c.showsProgress ? 1u : 0u) << "windows shown";
        EXPECT_EQ(e2e::readBytes(saver), payload);
    }
}

// An unattended run's write step (started alone here, as the user's run
// starts it) shows the progress with " /SILENT" and nothing with " /S".
// Without a window it never loads the window libraries, whose start is
// most of what a process start costs.
TEST_F(Progress, TheWriteStepOfAnUnattendedRunShowsProgressOnlyForSilent) {
    const struct {
        const char *after;
        bool showsProgress;
    } cases[] = {{" /SILENT", true}, {" /S", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.after);
        uidriver::Process process = uidriver::startProgram(
            package, "\"" + package + "\" " + e2e::writeStepArguments(package) + c.after, folder);
        ASSERT_NE(process.handle, nullptr);
        bool loadedWindows = false;
        std::vector<HWND> seen = windowsUntilItEnds(process, &loadedWindows);
        EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 0x53560001u) << "written";
        EXPECT_EQ(seen.size(), c.showsProgress ? 1u : 0u) << "windows shown";
        EXPECT_EQ(loadedWindows, c.showsProgress) << "user32.dll loaded";
        EXPECT_EQ(e2e::readBytes(saver), payload);
    }
}

// While a run for a file has its dialog open, another run for the same file
// (here a second copy of the package) brings that dialog to the front and
// ends: with 1, or 1618 when unattended. A run for another file shows its
// own dialog meanwhile, and both install.
TEST_F(Progress, ASecondRunForTheSameFileBringsTheFirstToTheFrontAndEnds) {
    std::string again = e2e::writePackage(folder, "Setup (1).exe", "SCR", "Long Copy", payload);
    Bytes small = e2e::recorderBytes();
    std::string other = e2e::writePackage(folder, "Other.exe", "SCR", "Other Copy", small);

    uidriver::Process first = uidriver::startAsExplorer(package);
    HWND firstDialog = uidriver::waitForDialog(first, TIMEOUT);
    ASSERT_NE(firstDialog, nullptr);
    uidriver::Process another = uidriver::startAsExplorer(other);
    HWND anotherDialog = uidriver::waitForDialog(another, TIMEOUT);
    ASSERT_NE(anotherDialog, nullptr) << "a run for another file must not wait";
    ASSERT_EQ(foregroundOnceItIs(anotherDialog), anotherDialog) << "the newest dialog is in front";

    uidriver::Process second = uidriver::startAsExplorer(again);
    EXPECT_EQ(uidriver::waitForExit(second, TIMEOUT), 1u);
    EXPECT_EQ(foregroundOnceItIs(firstDialog), firstDialog) << "the first run's dialog was not brought to the front";
    uidriver::Process quiet = uidriver::startProgram(again, "\"" + again + "\" /S", folder);
    EXPECT_EQ(uidriver::waitForExit(quiet, TIMEOUT), 1618u);
    EXPECT_EQ(e2e::readBytes(saver), oldSaver) << "the second runs wrote nothing";

    uidriver::pressButton(anotherDialog, IDOK);
    uidriver::pressButton(firstDialog, IDOK);
    EXPECT_EQ(uidriver::waitForExit(another, TIMEOUT), 0u);
    EXPECT_EQ(uidriver::waitForExit(first, TIMEOUT), 0u);
    EXPECT_EQ(e2e::readBytes(otherSaver), small);
    EXPECT_EQ(e2e::readBytes(saver), payload);
}

// While the first run's write step copies, a second run brings its
// progress window to the front.
TEST_F(Progress, ASecondRunDuringTheCopyBringsTheProgressWindowToTheFront) {
    Bytes small = e2e::recorderBytes();
    std::string other = e2e::writePackage(folder, "Other.exe", "SCR", "Other Copy", small);
    uidriver::Process first = uidriver::startAsExplorer(package);
    DWORD writer = installThroughWriteStep(first);
    ASSERT_NE(writer, 0u);
    e2e::Throttle slow(writer, RUN_MS, PAUSE_MS);
    HWND window = e2e::waitForWindowOf(writer, TIMEOUT);
    ASSERT_NE(window, nullptr);
    uidriver::Process another = uidriver::startAsExplorer(other);
    HWND anotherDialog = uidriver::waitForDialog(another, TIMEOUT);
    ASSERT_NE(anotherDialog, nullptr);
    ASSERT_EQ(foregroundOnceItIs(anotherDialog), anotherDialog);

    uidriver::Process second = uidriver::startAsExplorer(package);
    EXPECT_EQ(uidriver::waitForExit(second, TIMEOUT), 1u);
    EXPECT_EQ(foregroundOnceItIs(window), window) << "the progress window was not brought to the front";
    uidriver::pressButton(window, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(first, TIMEOUT), 1u);
    uidriver::pressButton(anotherDialog, IDCANCEL);
    EXPECT_EQ(uidriver::waitForExit(another, TIMEOUT), 1u);
    expectOldSaverKeptAndNoDebris();
}

// A run for a file whose claim another process holds without a window (a
// run that hangs, or another program: here this test, which claims it as
// the installer does) has nothing to bring to the front: a box names the
// file and says to try again, and the run ends with 1; unattended, with
// 1618 and no box. Nothing is written.
TEST_F(Progress, ARunHeldUpByAClaimWithoutAWindowSaysSo) {
    const std::string held = windows + "\\Held Copy.scr";
    e2e::removeFile(held);
    // Held until this test program ends: no other test uses this name.
    ASSERT_EQ(claimInstalledFile("Held Copy.scr", false, false, false), Claim::Claimed);
    std::string package = e2e::writePackage(folder, "Held.exe", "SCR", "Held Copy", e2e::recorderBytes());

    uidriver::Process process = uidriver::startAsExplorer(package);
    HWND box = uidriver::waitForDialog(process, TIMEOUT);
    ASSERT_NE(box, nullptr) << "no box";
    EXPECT_EQ(uidriver::messageBoxText(box),
              "Another installation or removal of Held Copy.scr is running. Try again once it has ended.");
    EXPECT_EQ(uidriver::windowText(box), "Screen Saver Installation");
    e2e::pictureForTheGuide("another-run-box");
    uidriver::pressButton(box, IDOK);
    EXPECT_EQ(uidriver::waitForExit(process, TIMEOUT), 1u);

    uidriver::Process quiet = uidriver::startProgram(package, "\"" + package + "\" /S", folder);
    bool shown = false;
    while (WaitForSingleObject(quiet.handle, 10) == WAIT_TIMEOUT && !shown)
        shown = !uidriver::windowsOf(quiet).empty();
    EXPECT_FALSE(shown) << "an unattended run showed a window";
    EXPECT_EQ(uidriver::waitForExit(quiet, TIMEOUT), 1618u);
    EXPECT_FALSE(e2e::exists(held));
    EXPECT_TRUE(e2e::recorded(log).empty()) << "nothing is started";
}

} // namespace
