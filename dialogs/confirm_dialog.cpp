// The confirmation dialogs' procedure and the two globals it shares with the
// routes.
#include "dialogs/confirm_dialog.h"

#include "dialogs/dialog_procedure.h"

#include <commctrl.h>

#include "dialogs/resource_ids.h"

// The program's own module: the linker's symbol for where it is loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

bool showDialog(const char *resourceName) {
    // The result is not used: both buttons end the dialog with 1, and a
    // dialog that cannot be created simply leaves confirmed false.
    DialogBoxParamA(reinterpret_cast<HINSTANCE>(&__ImageBase), resourceName, nullptr, confirmDialogProc, 0);
    return confirmed;
}

INT_PTR CALLBACK confirmDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // "ERR" has no control 1018: there this does nothing.
        setItemText(dialog, ITEM_NAME, nameBuffer);
        // Install starts the write step with administrator rights: the
        // shield says so where the run will ask for them. "ERR" never
        // elevates, so its first button never carries it.
        if (GetDlgItem(dialog, ITEM_NAME) != nullptr && run.willElevate)
            SendDlgItemMessageA(dialog, IDOK, BCM_SETSHIELD, 0, TRUE);
        return TRUE; // the system focuses the first tab stop, button 1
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
    // A missing control gives a null window, on which the call fails harmlessly.
    SetWindowTextA(GetDlgItem(dialog, id), text);
}
