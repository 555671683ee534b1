#!/bin/sh
# Installing a host build whose installer.exe was never built stops before
# anything is installed, with a message that names installer.exe and how to
# build it.
# Usage: install_test.sh SOURCE_DIR WORK_DIR
set -eu
source=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF \
    "-DSAVERPACK_BUILD_INSTALLER=$work/never-built/installer.exe" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure"; }
status=0
cmake --install "$work/build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || status=$?
cat "$work/install.log"
[ "$status" -ne 0 ] || fail "installing succeeded without installer.exe"
# CMake wraps its messages: read them as one line.
message=$(tr -s ' \n' '  ' <"$work/install.log")
case $message in
*"installer.exe is missing: $work/never-built/installer.exe has not been built."*) ;;
*) fail "the message does not name installer.exe" ;;
esac
case $message in
*"Build it first with: cmake --preset windows && cmake --build --preset windows --target installer"*) ;;
*) fail "the message does not say how to build it" ;;
esac
[ ! -e "$work/prefix" ] || [ -z "$(find "$work/prefix" -type f)" ] || fail "something was installed"
echo "installing without installer.exe is refused"
