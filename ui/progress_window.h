// The progress window of a payload's copy. The copy (system/) is handed
// copyProgressed as its progress callback by the payload's step (steps/),
// which closes the window after the copy.
#pragma once

#include <stdint.h>

// Told before the first chunk (done 0) and after each chunk that was
// written: from half a second into the copy on, the window shows the
// saver's name, a bar at done/total and Cancel, unless the run shows no
// window at all ("/S", "/VERYSILENT"). Handles what the window was sent
// meanwhile. False once the user pressed Cancel (or Escape, or closed it):
// the copy then stops.
bool copyProgressed(uint64_t done, uint64_t total);

// Closes the window, if one is shown; the next copy starts afresh.
void endCopyProgress();

// The window while it is shown, else null (the system's window handle): a
// box about the copy is that window's.
void *copyProgressWindow();
