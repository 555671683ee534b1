// The installer's own error boxes.
#include "messages.h"

#include <windows.h>

static const char MESSAGE_CAPTION[] = "Screen Saver Installation";

void showDamagedPackage() {
    MessageBoxA(nullptr,
                "This installation package is damaged and cannot be installed. "
                "Please download it again.",
                MESSAGE_CAPTION, MB_OK | MB_ICONERROR);
}
