// Ocean Waves, the sample screen saver: reads the command line and shows the
// mode that Windows (or the installer, with "xxx xxx") asks for.
#include <windows.h>

#include "arguments.h"
#include "resource.h"
#include "saver_window.h"

namespace {

// "/c": the settings box. The saver has none, so it says so.
int showSettings(HINSTANCE instance, HWND owner) {
    char title[64];
    if (LoadStringA(instance, IDS_DESCRIPTION, title, sizeof title) == 0)
        lstrcpynA(title, "Ocean Waves", sizeof title);
    if (!IsWindow(owner))
        owner = nullptr; // a stale handle would leave the box without a window
    MessageBoxA(owner,
                "Ocean Waves\n\n"
                "Moonlit waves rolling across the screen.\n"
                "This screen saver has no settings.",
                title, MB_OK | MB_ICONINFORMATION);
    return 0;
}

HWND windowFrom(const SaverArguments &arguments) {
    return reinterpret_cast<HWND>(arguments.window);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const SaverArguments arguments = parseSaverArguments(commandLine);
    switch (arguments.mode) {
    case SaverMode::FullScreen:
        return runFullScreen(instance);
    case SaverMode::Configure:
        return showSettings(instance, windowFrom(arguments));
    case SaverMode::Preview:
        return runPreview(instance, windowFrom(arguments));
    case SaverMode::Nothing:
        break;
    }
    return 0;
}
