#!/bin/sh
# The main job: installs what is missing, builds, packs the sample screen
# saver into "build/demo/Ocean Waves Setup.exe" with saverpack, and runs that
# package under Wine. On a display the user presses "Install"; without one
# it runs under a virtual display, the test driver presses "Install", and
# pictures of the dialog and of the running saver are saved in build/demo.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

sh scripts/deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target installer ocean_waves ui_driver_cli
cmake --preset native >/dev/null
cmake --build --preset native --target saverpack

demo=build/demo
package="$demo/Ocean Waves Setup.exe"
mkdir -p "$demo"
build/native/packager/saverpack scr --name "Ocean Waves" \
    --installer build/windows/installer/installer.exe \
    -o "$package" build/windows/samples/ocean_waves.scr
build/native/packager/saverpack inspect "$package"

# A Wine prefix of the demo's own, new each run, so that the result shows
# only what this package did.
export WINEPREFIX="$root/$demo/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    echo "Starting the package on your display: press \"Install\" (or \"Exit\")."
    wineboot -i >/dev/null 2>&1
    status=0
    wine "$package" || status=$?
    echo "The installer ended with status $status."
    if [ "$status" -eq 0 ]; then
        echo "The screen saver runs now: press a key or move the mouse to end it."
        wineserver -w
    fi
else
    echo "No display: running the package on a virtual one and pressing \"Install\"."
    rm -f "$demo/install-dialog.bmp" "$demo/install-dialog.png" "$demo/running-saver.png"
    xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
        set -u
        wineserver -p; wineboot -i >/dev/null 2>&1
        wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
        status=0
        wine "$1" "$2" --shot "$3" --press 1 || status=$?
        echo "$status" >"$5"
        sleep 3
        import -window root "$4"
        wineserver -k' sh \
        "$(windows_path "$root/build/windows/tests/tools/ui_driver.exe")" \
        "$(windows_path "$root/$package")" \
        "$(windows_path "$root/$demo/install-dialog.bmp")" \
        "$root/$demo/running-saver.png" "$root/$demo/status"
    status=$(cat "$demo/status")
    rm -f "$demo/status"
    convert "$demo/install-dialog.bmp" -trim +repage "$demo/install-dialog.png"
    rm -f "$demo/install-dialog.bmp"
    echo "Pictures: $demo/install-dialog.png (the dialog), $demo/running-saver.png (the saver)."
fi
wineserver -k 2>/dev/null || true

installed="$WINEPREFIX/drive_c/windows/Ocean Waves.scr"
if [ -f "$installed" ] && cmp -s "$installed" build/windows/samples/ocean_waves.scr; then
    echo "Installed: C:\\windows\\Ocean Waves.scr ($(wc -c <"$installed") bytes, the sample byte for byte),"
    echo "  in the demo's Wine prefix: $installed"
    if [ "$status" -eq 0 ]; then
        echo "  then started as \"C:\\windows\\Ocean Waves.scr xxx xxx\" (the installer's status: 0)."
    else
        echo "  but not started (the installer's status: $status)."
    fi
    echo "  (The Display control panel request went to the system folder's rundll32.exe,"
    echo "  as there is none in C:\\windows; Wine has no desk.cpl to answer it, which the"
    echo "  installer allows.)"
else
    echo "Nothing was installed (the installation was declined or failed)."
fi
