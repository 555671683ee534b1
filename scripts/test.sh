#!/bin/sh
# Runs every test: installs what is missing, then builds the Windows build,
# configures, builds and tests the host build (core and route tests,
# packager, fuzzers under sanitizers; its saverpack tests pack the built
# installer.exe), and tests the Windows build (installer, services and
# end-to-end tests under Wine, and the zip for Windows makers), then the
# release build's package tests (the Debian package, the install).
# Without a display it runs itself again under a virtual one.
set -eu
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${SAVER_TEST_UNDER_XVFB:-}" ]; then
    sh scripts/deps.sh
    SAVER_TEST_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
[ -n "${SAVER_TEST_UNDER_XVFB:-}" ] || sh scripts/deps.sh

started=$(date +%s)
cmake --preset windows
cmake --build --preset windows
cmake --workflow --preset native
ctest --preset windows
# The release build: its Debian package read, unpacked and run, and its
# install refused without installer.exe.
cmake --workflow --preset release
echo "All tests passed in $(($(date +%s) - started)) s."
