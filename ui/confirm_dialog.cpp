// The confirmation dialogs' procedure.
#include "ui/confirm_dialog.h"

#include "ui/dialog_procedure.h"

#include <commctrl.h>

#include "core/bounded_text.h"
#include "ui/resource_ids.h"

// The program's own module: the linker's symbol for where it is loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

// Out of line: the link-time optimiser would copy the call's five
// arguments into each of the three routes that ask.
__attribute__((noinline)) bool showDialog(const char *resourceName, bool shield) {
    // The result is not used: both buttons end the dialog with 1, and a
    // dialog that cannot be created simply leaves confirmed false.
    DialogBoxParamA(reinterpret_cast<HINSTANCE>(&__ImageBase), resourceName, nullptr, confirmDialogProc, shield);
    return confirmed;
}

// Another package's dialog that opens exactly where this one does: both
// are centred, so two of one template meet there, while one that its user
// moved, or another program's window, has its own place (a window of
// another size centred there has another corner). This one moves down and
// right by an eighth of its height (about a caption's height at any scale)
// and looks again. Its own window is not visible yet.
static BOOL CALLBACK stepAsideFrom(HWND window, LPARAM context) {
    HWND dialog = reinterpret_cast<HWND>(context);
    RECT mine, theirs;
    GetWindowRect(dialog, &mine);
    if (!IsWindowVisible(window) || !GetWindowRect(window, &theirs) || mine.left != theirs.left ||
        mine.top != theirs.top)
        return TRUE;
    int height = mine.bottom - mine.top;
    int step = height >> 3;
    MoveWindow(dialog, mine.left + step, mine.top + step, mine.right - mine.left, height, FALSE);
    return FALSE;
}

INT_PTR CALLBACK confirmDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The template has no caption bar, and so no title: the window's
        // text, which the taskbar and Alt+Tab show, is set here, the name
        // first. "ERR" comes before the name is read: its text is the
        // installation's alone. A name too long for the whole stands alone.
        char title[COMPOSED_SIZE];
        composeText(title, nameBuffer, nameBuffer[0] != '\0' ? " " : "", "Screen Saver Installation");
        SetWindowTextA(dialog, title);
        while (!EnumWindows(stepAsideFrom, reinterpret_cast<LPARAM>(dialog))) {
        }
        // "ERR" has no control 1018: there this does nothing.
        setItemText(dialog, ITEM_NAME, nameBuffer);
        // Install starts the write step with administrator rights: the
        // shield says so where the run will ask for them (showDialog's
        // `shield`, the dialog's parameter).
        if (lParam != 0)
            SendDlgItemMessageA(dialog, IDOK, BCM_SETSHIELD, 0, TRUE);
        return TRUE; // the system focuses the first tab stop, button 1
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            confirmed = true;
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: // also Escape
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

void setItemText(HWND dialog, int id, const char *text) {
    // What SetWindowTextA sends a window of this thread, through the call
    // that sends the dialog's controls their other messages. A missing
    // control fails harmlessly.
    SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}
