// The system's libraries for windows and the shell (user32, shell32,
// ole32), loaded when a process first needs them rather than when it
// starts: the write step, which mostly shows nothing, starts without them.
#pragma once

// The status a process ends with when it calls one of their functions
// before loadWindowLibraries: none of the installer's own statuses, nor a
// crash's.
constexpr unsigned CALLED_BEFORE_BINDING = 0x53560BADu;

// Points every function of theirs that the program calls at a stand-in
// that ends the process with CALLED_BEFORE_BINDING, so that a call made
// before the binding fails at the call, the same way every time, instead
// of jumping to address 0. The entry point calls it first of all.
void guardWindowLibraries();

// Loads them and binds every function of theirs that the program calls;
// does nothing when that was done already. Called before the first window,
// box or shell request of a process. Ends the process with status 1 where
// one of them cannot be loaded, as the loader would have refused to start
// it.
void loadWindowLibraries();
