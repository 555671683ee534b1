// Drives the installer's windows from a test, as a user would: starts a
// program, finds the dialog or message box it shows, reads and presses its
// controls, and waits for the exit status.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace uidriver {

struct Process {
    HANDLE handle = nullptr;
    DWORD id = 0;
    DWORD startError = 0; // GetLastError of a start that failed
};

// Starts `commandLine` (application name left to the command line) in
// `directory`. Gives a process with a null handle when the start failed.
Process start(const std::string &commandLine, const std::string &directory);

// The programs started from now on (and those they start) go on when this
// program ends: for the demo, whose saver must keep running. By default
// they are all ended with it, so that a test that stops early leaves
// nothing running.
void letStartedProgramsOutlive();

// Starts `application` with exactly `commandLine` as the command line it
// sees, whatever that line says.
Process startProgram(const std::string &application, const std::string &commandLine, const std::string &directory);

// Starts the program as Explorer does: its path in double quotes, in its own
// folder.
Process startAsExplorer(const std::string &path);

// The first visible dialog window (class #32770) of the process, waiting up
// to `timeoutMs`; null when none appears or the process ends first.
HWND waitForDialog(const Process &process, DWORD timeoutMs);

// Like waitForDialog, for a dialog other than `previous` (one that follows
// it once it has closed).
HWND waitForNextDialog(const Process &process, HWND previous, DWORD timeoutMs);

// Every visible top-level window of the process, right now.
std::vector<HWND> windowsOf(const Process &process);

std::string windowText(HWND window);
std::string itemText(HWND dialog, int id);
bool hasItem(HWND dialog, int id);

// The text of a message box (its static text control).
std::string messageBoxText(HWND box);

// Presses a push button as a click does.
void pressButton(HWND dialog, int id);

// Sends a key press (e.g. VK_ESCAPE, VK_RETURN) to the control that has the
// keyboard focus in the dialog.
void pressKey(HWND dialog, WORD key);

// The exit status, waiting up to `timeoutMs`; STILL_ACTIVE when it has not
// ended by then (the process is then ended, so that no test leaves one).
DWORD waitForExit(const Process &process, DWORD timeoutMs);

// Saves the whole screen as a 24-bit BMP file.
bool saveScreenshot(const std::string &path);

} // namespace uidriver
