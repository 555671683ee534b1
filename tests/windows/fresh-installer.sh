#!/bin/sh
# Building the installer alone leaves saverpack.exe packing that installer,
# never an older one. In a separate tree saverpack.exe and its installer are
# built, then the installer alone is built again with other bytes (another
# download page), and a package that saverpack.exe writes, finding
# installer.exe by itself, must hold the new installer.exe.
# Usage: fresh-installer.sh SOURCE_DIR TREE SAMPLE_SCR (run with WINEPREFIX set)
set -eu
source=$1 tree=$2 sample=$3
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$tree"
mkdir -p "$tree"
log=$tree.log
: >"$log"
quiet() { "$@" >>"$log" 2>&1 || { cat "$log"; fail "$*"; }; }
configure() {
    quiet cmake -S "$source" -B "$tree" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF "-DDOWNLOAD_PAGE_URL=$1"
}

configure "http://www.example.com/DownloadSCR.htm"
quiet cmake --build "$tree" --target saverpack -j 4
installer=$tree/installer/installer.exe
first=$(sha256sum <"$installer")

configure "http://downloads.example.org/player/DownloadSCR.htm"
quiet cmake --build "$tree" --target installer -j 4
[ "$(sha256sum <"$installer")" != "$first" ] || fail "another download page gave the same installer.exe"

saverpack=$(find "$tree" -name saverpack.exe ! -path "*/CMakeFiles/*")
[ -n "$saverpack" ] && [ "$(printf '%s\n' "$saverpack" | wc -l)" -eq 1 ] ||
    fail "expected one saverpack.exe in the tree, found: $saverpack"
work=$tree/pack
mkdir -p "$work"
cp "$sample" "$work/sample.scr"
(cd "$work" && quiet wine "$saverpack" scr --name "Fresh Installer" -o package.exe sample.scr)

# The package is the installer's bytes with its container header (bytes
# 84..93 of the DOS stub) filled in, then the name field and the payload.
size=$(wc -c <"$installer")
head -c 84 "$work/package.exe" >"$work/package.head"
head -c "$size" "$work/package.exe" | tail -c +95 >>"$work/package.head"
head -c 84 "$installer" >"$work/installer.head"
tail -c +95 "$installer" >>"$work/installer.head"
cmp "$work/package.head" "$work/installer.head" ||
    fail "saverpack.exe packed another installer.exe than $installer, the one just built"
echo "saverpack.exe packs the installer.exe just built ($size bytes)"
