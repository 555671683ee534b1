// The installer's own error boxes.
#pragma once

// "This installation package is damaged ...": a plain error box with OK.
void showDamagedPackage();

// Says that `path` could not be written and why (the system's text for the
// last error code), and asks whether to try again. True for Retry.
bool askRetryAfterFailedWrite(const char *path);
