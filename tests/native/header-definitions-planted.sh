#!/bin/sh
# The definitions check catches what it is for: in a copy of the program's
# folders, a core/ header declares a function that installer/ defines, and
# the check must fail and name it.
# Usage: header-definitions-planted.sh SOURCE_DIR WORK_DIR
set -eu
source=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
for folder in core system ui steps screensaver module installer packager; do
    cp -R "$source/$folder" "$work/$folder"
done
sh "$source/tests/native/header-definitions.sh" "$work" >"$work.log" 2>&1 ||
    { cat "$work.log"; fail "the copy fails the check before anything is planted"; }
printf '\nvoid plantedAbove();\n' >>"$work/core/bounded_text.h"
printf '\nvoid plantedAbove() {\n}\n' >>"$work/installer/entry.cpp"
if sh "$source/tests/native/header-definitions.sh" "$work" >"$work.log" 2>&1; then
    fail "a core/ declaration defined in installer/ passed the check"
fi
cat "$work.log"
grep -q "core/bounded_text.h: declares plantedAbove, defined in installer/" "$work.log" ||
    fail "the check failed without naming the planted declaration"
