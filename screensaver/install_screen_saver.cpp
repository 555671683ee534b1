// The route for packages tagged "SCR".
#include "install_screen_saver.h"

void installScreenSaver(const unsigned char *, int32_t, uint32_t) {}
