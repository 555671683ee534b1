// The one dialog procedure that serves "INSTALL" and "ERR".
#pragma once

#include <windows.h>

INT_PTR CALLBACK confirmDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the text of the dialog's control with that id (ANSI text).
void setItemText(HWND dialog, int id, const char *text);
