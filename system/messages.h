// The installer's own error boxes.
#pragma once

#include <stdint.h>

// "This installation package is damaged ...": a plain error box with OK.
void showDamagedPackage();

// Says that `path` could not be written and why (the system's text for
// `error`, the code that the failing call gave), and asks whether to try
// again. True for Retry.
bool askRetryAfterFailedWrite(const char *path, uint32_t error);
