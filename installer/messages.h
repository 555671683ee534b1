// The installer's own error boxes.
#pragma once

// "This installation package is damaged ...": a plain error box with OK.
void showDamagedPackage();
