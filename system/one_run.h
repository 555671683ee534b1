// One run at a time for each installed file: a second package (or the same
// one again) started while a run for that file is open or writing hands
// over to the first instead of showing a dialog on top of it.
#pragma once

// How a claim went.
enum class Claim : unsigned char {
    Claimed,    // this run holds the file now
    HeldShown,  // another run holds it, and shows its window (now in front),
                // or nobody watches this run
    HeldUnseen, // another run holds it, and shows no window of its own
};

// Claims the installed file `fileName` ("Ocean Waves.scr") for this run,
// until the process ends. Where another run holds it, in a run with
// windows (not `unattended`), the window that run shows now (its dialog, a box, or its write
// step's progress window) is brought to the front. The write step shares
// the claim of the run that started it and only tells which process it is,
// so that its window is the one brought to the front. An `inherited` claim
// is held also by every program this run starts, until that one ends too.
Claim claimInstalledFile(const char *fileName, bool unattended, bool writeStep, bool inherited);
