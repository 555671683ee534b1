// The test programs that link the installer's Win32 layer import user32,
// shell32 and ole32 as any program does; installer.exe binds them at run
// time instead (system/window_libraries.cpp). Here there is nothing to load.
#include "system/window_libraries.h"

void guardWindowLibraries() {
}
void loadWindowLibraries() {
}
