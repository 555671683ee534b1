// ui_driver.exe: runs a package as Explorer would, reports what it shows,
// optionally saves a screenshot and presses a button or key, and ends with
// the package's exit status. Used by the demo when there is no display user.
//
//   ui_driver.exe PACKAGE [--shot FILE.bmp] [--press ID | --key escape|enter]
//                 [--timeout MS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/tools/ui_driver.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: ui_driver PACKAGE [--shot FILE.bmp] [--press ID | --key escape|enter] [--timeout MS]\n");
        return 100;
    }
    std::string shot;
    int press = 0;
    WORD key = 0;
    DWORD timeout = 20000;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--shot")
            shot = argv[i + 1];
        else if (option == "--press")
            press = std::atoi(argv[i + 1]);
        else if (option == "--key")
            key = std::strcmp(argv[i + 1], "escape") == 0 ? VK_ESCAPE : VK_RETURN;
        else if (option == "--timeout")
            timeout = static_cast<DWORD>(std::atol(argv[i + 1]));
    }
    // The saver the package starts is the demo's picture: it outlives this.
    uidriver::letStartedProgramsOutlive();
    uidriver::Process process = uidriver::startAsExplorer(argv[1]);
    if (process.handle == nullptr) {
        std::fprintf(stderr, "ui_driver: cannot start %s\n", argv[1]);
        return 101;
    }
    HWND dialog = uidriver::waitForDialog(process, timeout);
    if (dialog != nullptr) {
        std::printf("dialog shown; name line: \"%s\"\n", uidriver::itemText(dialog, 1018).c_str());
        if (!shot.empty() && !uidriver::saveScreenshot(shot))
            std::fprintf(stderr, "ui_driver: cannot save %s\n", shot.c_str());
        if (press != 0)
            uidriver::pressButton(dialog, press);
        else if (key != 0)
            uidriver::pressKey(dialog, key);
    } else {
        std::printf("no dialog shown\n");
    }
    DWORD status = uidriver::waitForExit(process, timeout);
    std::printf("exit status: %lu\n", static_cast<unsigned long>(status));
    std::fflush(stdout);
    return static_cast<int>(status);
}
