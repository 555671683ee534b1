// The two confirmation dialogs, "INSTALL" and "ERR": the displayed name, the
// user's choice and the one dialog procedure that serves both.
#pragma once

#include <windows.h>

#include "resource_ids.h"

constexpr size_t NAME_BUFFER_SIZE = 260;

// The display name that "INSTALL" shows; a route fills it before showing the
// dialog. All zero at start.
extern char nameBuffer[NAME_BUFFER_SIZE];
// True once the user pressed the button with id 1 (IDOK) in either dialog;
// false at start and never set back.
extern bool confirmed;

// Runs the dialog of that resource name modally and returns when it has
// closed. The choice is read from confirmed, not from a result.
void showDialog(const char *resourceName);

INT_PTR CALLBACK confirmDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the text of the dialog's control with that id (ANSI text).
void setItemText(HWND dialog, int id, const char *text);
