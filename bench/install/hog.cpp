// Touches the number of MiB given on its command line, page by page, and
// ends at once: the benchmark's check that its memory figure sees a
// process's real peak, even one reached just before the end.
//
//   hog.exe MIB
#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv) {
    SIZE_T mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    if (mib == 0)
        return 0;
    SIZE_T size = mib << 20;
    auto *bytes =
        static_cast<volatile unsigned char *>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (bytes == nullptr)
        return 2;
    for (SIZE_T at = 0; at < size; at += 4096)
        bytes[at] = 1;
    return 0;
}
