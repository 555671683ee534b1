// A program that ends as soon as it starts, with no C run-time: what the
// start of one more process costs, for copy_variants.exe spawn to time.
#include <windows.h>

extern "C" void exitAtOnce() {
    ExitProcess(0);
}
