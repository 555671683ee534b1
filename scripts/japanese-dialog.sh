#!/bin/sh
# The user guide's picture of "INSTALL" with a Japanese name: builds, packs
# the sample screen saver as "夜空のスクリーンセーバー" and runs the package
# under Wine on a virtual display with a Western system locale, so that the
# name shows through the installer's own UTF-8 code page; the driver takes
# the picture and presses "Exit". Leaves the picture in
# build/japanese-dialog/; with --update-picture it also replaces the one
# that the pages show, docs/install-dialog-japanese.png.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
update=no
case "${1:-}" in
--update-picture) update=yes ;;
"") ;;
*) echo "japanese-dialog.sh: unknown argument '$1'; the only one is --update-picture" >&2; exit 2 ;;
esac

sh scripts/deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target installer ocean_waves ui_driver_cli
cmake --preset native >/dev/null
cmake --build --preset native --target saverpack

work=build/japanese-dialog
package="$work/Night Sky Setup.exe"
rm -rf "$work"
mkdir -p "$work"
build/native/packager/saverpack scr --name "夜空のスクリーンセーバー" \
    --installer build/windows/installer/installer.exe \
    -o "$package" build/windows/samples/ocean_waves.scr

export WINEPREFIX="$root/$work/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=en_US.UTF-8
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
wineserver -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
# The dialog's font has no Japanese letters; a Japanese Windows links one
# in, and so does this prefix: the IPA font from Debian's fonts-ipafont-gothic.
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    set -u
    wineserver -p; wineboot -i >/dev/null 2>&1
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
    wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink" \
        /v "MS Sans Serif" /t REG_MULTI_SZ /d "ipagp.ttf,IPAPGothic" /f >/dev/null 2>&1
    wineserver -k; wineserver -p
    wine "$1" "$2" --shot "$3" --press 2 >/dev/null || true
    wineserver -k' sh \
    "$(windows_path "$root/build/windows/tests/tools/ui_driver.exe")" \
    "$(windows_path "$root/$package")" \
    "$(windows_path "$root/$work/dialog.bmp")"
convert "$work/dialog.bmp" -trim +repage "$work/install-dialog-japanese.png"
if [ "$update" = yes ]; then
    cp "$work/install-dialog-japanese.png" docs/install-dialog-japanese.png
    echo "Picture: docs/install-dialog-japanese.png (updated from $work)"
else
    echo "Picture: $work/install-dialog-japanese.png (--update-picture replaces docs/install-dialog-japanese.png)"
fi
