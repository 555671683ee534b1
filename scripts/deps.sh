#!/bin/sh
# Installs the Debian packages that the build, the tests and the demo need
# and that are missing. Safe to run again: it installs only what is absent.
# As root it runs apt-get itself; otherwise it prints the command to run.
set -eu

packages="cmake make g++ clang libclang-rt-14-dev
g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
wine wine64 xvfb xauth x11-utils imagemagick
googletest libgtest-dev libcli11-dev time python3
osslsigncode openssl help2man dpkg-dev strace"

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case $status in
    *" installed") ;;
    *) missing="$missing $package" ;;
    esac
done

if [ -z "$missing" ]; then
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing:$missing" >&2
    echo "Install them with: sudo apt-get update && sudo apt-get install -y --no-install-recommends$missing" >&2
    exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing >/dev/null
