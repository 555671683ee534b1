// The system's libraries for windows and the shell (user32, shell32,
// ole32), loaded when a process first needs them rather than when it
// starts: the write step, which mostly shows nothing, starts without them.
#pragma once

// Loads them and binds every function of theirs that the program calls;
// does nothing when that was done already. Called before the first window,
// box or shell request of a process. Ends the process with status 1 where
// one of them cannot be loaded, as the loader would have refused to start
// it.
void loadWindowLibraries();
