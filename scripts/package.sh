#!/bin/sh
# Makes the packages to download, into build/packages: a Debian package of
# saverpack (from the release build: optimised, stripped, with installer.exe,
# the README and a manual page) and a zip for Windows makers (saverpack.exe,
# installer.exe, the README). Installs the Debian packages that are missing
# first.
set -eu
cd "$(dirname "$0")/.."

sh scripts/deps.sh
# installer.exe comes from the Windows build, into both packages.
cmake --preset windows >/dev/null
cmake --build --preset windows --target saverpack installer
cmake --preset release >/dev/null
cmake --build --preset release

out=build/packages
mkdir -p "$out"
cpack --config build/windows/CPackConfig.cmake -B "$out"
cpack --config build/release/CPackConfig.cmake -B "$out"
rm -rf "$out/_CPack_Packages"
echo "Packages:"
ls -l "$out"/*.deb "$out"/*.zip
# The sample screen saver, to try a package on: the Windows build makes it.
sample=build/windows/samples/ocean_waves.scr
if [ -f "$sample" ]; then
    echo "Try one on the sample: saverpack scr --name \"Ocean Waves\" -o \"Ocean Waves Setup.exe\" $sample"
else
    echo "The sample screen saver $sample is missing: build it with" \
        "cmake --build --preset windows --target ocean_waves" >&2
fi
