// The least a program can do to show the installer's "INSTALL" dialog: the
// same template (linked from ui/installer.rc), shown at once, ended by
// either button. The benchmark's floor for the time to the dialog and for
// memory.
#include <windows.h>

static INT_PTR CALLBACK endOnButton(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    DialogBoxParamA(GetModuleHandleA(nullptr), "INSTALL", nullptr, endOnButton, 0);
    return 0;
}
