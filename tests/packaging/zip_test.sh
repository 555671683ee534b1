#!/bin/sh
# The zip for Windows makers as one gets it: made by CPack from the Windows
# build, unpacked with cmake -E tar, its saverpack.exe stripped, and the
# sample screen saver packed under Wine by that saverpack.exe, which finds
# the zip's installer.exe beside itself.
# Usage: zip_test.sh BUILD_DIR WORK_DIR SAMPLE_SCR NM
set -eu
build=$1 work=$2 sample=$3 nm=$4
fail() { echo "FAILED: $*" >&2; exit 1; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

rm -rf "$work"
mkdir -p "$work/unpacked"
cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the zip"; }
zip=$(ls "$work"/saverpack-*-windows-x86_64.zip)
echo "made $zip"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
top=$work/unpacked/$(basename "$zip" .zip)
(cd "$top" && find . -type f | sort) >"$work/contents"
printf './README.md\n./installer.exe\n./saverpack.exe\n' >"$work/expected"
diff -u "$work/expected" "$work/contents" || fail "the zip's files"
"$nm" "$top/saverpack.exe" 2>&1 | grep -q "no symbols" || fail "saverpack.exe is not stripped"
echo "saverpack.exe: $(wc -c <"$top/saverpack.exe") bytes"

cp "$sample" "$work/Ocean Waves.scr"
out=$work/out.txt
wine "$top/saverpack.exe" scr --name "Ocean Waves" -o "$(windows_path "$work/Ocean Waves Setup.exe")" \
    "$(windows_path "$work/Ocean Waves.scr")" >"$out" 2>&1 </dev/null || { cat "$out"; fail "packing under Wine"; }
cat "$out"
grep -q "^Wrote \"Z:.*Ocean Waves Setup.exe\": installs \"Ocean Waves\" as Ocean Waves.scr, " "$out" ||
    fail "the success line"
wine "$top/saverpack.exe" inspect "$(windows_path "$work/Ocean Waves Setup.exe")" >"$out" 2>&1 </dev/null ||
    { cat "$out"; fail "inspect under Wine"; }
cat "$out"
tr -d '\r' <"$out" | grep -qx "payload sha256: $(sha256sum "$work/Ocean Waves.scr" | cut -d' ' -f1)" || fail "the payload"
cmp -n 84 "$top/installer.exe" "$work/Ocean Waves Setup.exe" || fail "the package's first bytes"
cmp -i 94 -n $(($(wc -c <"$top/installer.exe") - 94)) "$top/installer.exe" "$work/Ocean Waves Setup.exe" ||
    fail "the installer's bytes"
echo "the zip works"
