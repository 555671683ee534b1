// The installer's own error boxes.
#include "ui/messages.h"

#include <windows.h>

#include "core/bounded_text.h"
#include "core/exit_codes.h"
#include "core/retry_advice.h"
#include "system/window_libraries.h"
#include "ui/progress_window.h"
#include "ui/showing.h"

// Every box is the installer's, under its caption, which a remover's boxes
// give as a removal's. The write step starts without the window libraries:
// they are loaded for its first box. Out of line, so that each box is one
// short call.
__attribute__((noinline)) static int showBox(HWND owner, const char *text, UINT style) {
    loadWindowLibraries();
    return MessageBoxA(owner, text, audience.removing ? "Screen Saver Removal" : "Screen Saver Installation", style);
}

// `before`, the name, `after`, in a box of that style.
__attribute__((noinline)) static int showAbout(const char *before, const char *name, const char *after, UINT style) {
    char text[400];
    copyText(text, before);
    appendText(text, name); // at most 255 bytes: always fits
    appendText(text, after);
    return showBox(nullptr, text, style);
}

// The box that an end of a route calls for, if any: one call for the
// errors, the text chosen by the end; and a removal's last word. None in a
// run that nobody answers (the remover's copy, which ends as Removed too,
// is such a run).
void showBoxForEnd(RouteOutcome outcome) {
    if (!shows(Shown::Box))
        return;
    if (outcome == RouteOutcome::Removed) {
        showAbout("", nameBuffer, " was removed.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const char *text = outcome == RouteOutcome::Damaged
                           ? audience.removing ? "This removal program is damaged."
                                               : "This installation package is damaged and cannot be installed. "
                                                 "Please download it again."
                       : outcome == RouteOutcome::NameNotInSystemCodePage
                           ? "This package's name has characters that this computer's language for non-Unicode "
                             "programs cannot show."
                       : outcome == RouteOutcome::NotForUser
                           ? "This package installs a module of y7Player, which is installed for everyone: it "
                             "cannot be installed for one user only. Run it without /CURRENTUSER."
                           : nullptr;
    if (text != nullptr)
        showBox(nullptr, text, MB_OK | MB_ICONERROR);
}

// The system's own words for an error code, or "Error <code>." when it has
// none.
static void describeError(DWORD error, char (&text)[512]) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = '\0';
    if (length == 0) {
        loadWindowLibraries();
        wsprintfA(text, "Error %lu.", error); // at most 17 characters
    }
}

// The closing sentence, which the run's kind ends, then what the user can do
// about each RetryAdvice in its order (nothing for a reason the user cannot
// act on), each after the blank line that follows the reason, one text
// after another (a list of texts: see nextListedText).
static const char *const RETRY_TEXTS =
    "Press Retry to try again, or Cancel to stop the \0"
    "\n\n\0"
    "\n\nClose any program that is using it. \0"
    "\n\nFree some space on its drive. \0"
    "\n\nMake sure it is not read-only or in use and you may change it. \0"
    "\n\nMake sure its folder exists and its drive is connected. ";

enum class FileAction { Write, Read, Remove };

// The box for a file that could not be written, read or removed: its path,
// the system's reason and the advice that fits (a read needs no space and
// no right to change the file, a removal no space). True for Retry.
static bool askRetry(const char *path, uint32_t error, FileAction action) {
    if (!shows(Shown::Box))
        return false;
    char reason[512];
    describeError(error, reason);
    RetryAdvice choice = retryAdviceFor(error);
    if ((action == FileAction::Read && choice == RetryAdvice::CheckAccess) ||
        (action != FileAction::Write && choice == RetryAdvice::FreeSpace))
        choice = RetryAdvice::None;
    const char *advice = RETRY_TEXTS;
    for (int skip = static_cast<int>(choice) + 1; skip > 0; --skip)
        advice = nextListedText(advice);
    // Every piece fits: the path has at most 255 characters, the reason 511,
    // the advice and the closing sentence less than 150.
    char message[1024];
    copyText(message, "The file\n");
    appendText(message, path);
    // What could not be done, for each FileAction in its order (a list of
    // texts).
    const char *done = "written:\n\0read:\n\0removed:\n";
    for (int skip = static_cast<int>(action); skip > 0; --skip)
        done = nextListedText(done);
    appendText(message, "\ncould not be ");
    appendText(message, done);
    appendText(message, reason);
    appendText(message, advice);
    appendText(message, RETRY_TEXTS);
    appendText(message, audience.removing ? "removal." : "installation.");
    // A failed copy's box belongs to its progress window, where one is shown.
    return showBox(static_cast<HWND>(copyProgressWindow()), message, MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
}

// Out of line: a write failure is asked about in a dozen places, each then
// one short call.
__attribute__((noinline)) bool askRetryAfterFailedWrite(const char *path, uint32_t error) {
    return askRetry(path, error, FileAction::Write);
}

bool askRetryAfterFailedRead(const char *path, uint32_t error) {
    return askRetry(path, error, FileAction::Read);
}

bool askRetryAfterFailedRemoval(const char *path, uint32_t error) {
    return askRetry(path, error, FileAction::Remove);
}

// A Yes/No question: `before`, the name, `after`. True for Yes.
static bool askAbout(const char *before, const char *name, const char *after) {
    return showAbout(before, name, after, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool askToRemove(const char *name) {
    return !shows(Shown::Box) || askAbout("Remove ", name, "?");
}

bool askToInstallForUserOnly(const char *name) {
    return shows(Shown::Box) &&
           askAbout("Without administrator rights, ", name, " can be installed for you only. Install it for you?");
}

void tellAnotherRunHolds(const char *fileName) {
    if (shows(Shown::Box))
        showAbout("Another installation or removal of ", fileName, " is running. Try again once it has ended.",
                  MB_OK | MB_ICONWARNING);
}

void showSwitches() {
    if (shows(Shown::Box))
        showBox(nullptr, SWITCHES_HELP, MB_OK | MB_ICONINFORMATION);
}
