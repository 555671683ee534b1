#!/bin/sh
# The C++ sources follow .clang-format: clang-format changes nothing in any
# of them. Prints each place it would change, and fails if there is any.
# Usage: format-check.sh SOURCE_DIR
set -eu
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format is missing: sh scripts/deps.sh installs it" >&2; exit 1; }
files=$(find core system ui steps screensaver module installer packager samples bench tests \
    \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
# shellcheck disable=SC2086 # one word a file: no path has a blank
clang-format --dry-run --Werror $files
