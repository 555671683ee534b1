// The two confirmation dialogs, "INSTALL" and "ERR", as the routes see
// them: the displayed name, the user's choice, and showing one.
#pragma once

#include "core/run_state.h"

// nameBuffer (run state): the display name that "INSTALL" shows; a route
// fills it before showing the dialog. All zero at start.
// confirmed (run state): true once the user pressed the button with id 1
// (IDOK) in either dialog; false at start and never set back.

// Runs the dialog of that resource name modally and returns when it has
// closed, with confirmed: the choice is the user's press, not the dialog's
// result.
bool showDialog(const char *resourceName);
