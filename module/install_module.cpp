// The route for packages tagged "MOD".
#include "install_module.h"

void installModule(const unsigned char *, int32_t, uint32_t) {}
