// The two confirmation dialogs, "INSTALL" and "ERR", as the routes see
// them; the displayed name and the user's choice are in ui/showing.h.
#pragma once

#include "ui/showing.h"

// Runs the dialog of that resource name modally and returns when it has
// closed, with confirmed: the choice is the user's press, not the dialog's
// result. `shield`: Install starts the write step with administrator
// rights, and its button says so ("ERR" never elevates).
bool showDialog(const char *resourceName, bool shield = false);
