// Compiled with the options of the installer's code. A Debug build of it
// must not be optimised: the size options are the Windows build's, and a
// debugger, or a sanitizer's report, should follow the code as written.
#include <cstdio>

int main() {
#ifdef __OPTIMIZE__
    std::puts("the installer's code is optimised in this Debug build: the size options belong to the Windows build");
    return 1;
#else
    std::puts("the installer's code is not optimised in this Debug build");
    return 0;
#endif
}
