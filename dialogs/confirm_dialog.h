// The two confirmation dialogs, "INSTALL" and "ERR", as the routes see
// them: the displayed name, the user's choice, and showing one.
#pragma once

#include <stddef.h>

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
