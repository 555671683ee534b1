#!/bin/sh
# Builds the installer a second time in a separate tree and compares it
# with the first build, byte for byte.
set -eu
source=$1
tree=$2
first=$3
rm -rf "$tree"
cmake -S "$source" -B "$tree" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel >"$tree.log" 2>&1 || { cat "$tree.log"; exit 1; }
cmake --build "$tree" --target installer -j 4 >>"$tree.log" 2>&1 || { cat "$tree.log"; exit 1; }
if cmp "$first" "$tree/installer/installer.exe"; then
    echo "same bytes: $(wc -c <"$first") bytes"
else
    exit 1
fi
