#!/bin/sh
# Installs the Debian packages that the build, the tests and the demo need
# and that are missing. Safe to run again: it installs only what is absent.
# As root it runs apt-get itself; otherwise it prints the command to run.
set -eu

packages="cmake make g++ clang clang-format libclang-rt-14-dev
g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
wine wine64 xvfb xauth x11-utils imagemagick
googletest libgtest-dev time python3 zopfli libgcrypt20-dev libgcrypt-mingw-w64-dev lintian man-db
osslsigncode openssl dpkg-dev strace locales fonts-ipafont-gothic"

# The locales that the Windows tests give Wine (its code page follows
# LC_ALL): a Western one (1252) and a Russian one (1251).
locales="en_US.UTF-8 ru_RU.UTF-8"

# Generates each of them that is missing (as root; otherwise says how).
make_locales() {
    for name in $locales; do
        short=$(printf '%s' "$name" | tr 'A-Z' 'a-z' | sed 's/-//g')
        if locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/-//g' | grep -qx "$short"; then
            continue
        fi
        if [ "$(id -u)" -ne 0 ]; then
            echo "The locale $name is missing: make it with sudo localedef -i ${name%%.*} -f ${name#*.} $name" >&2
            return 1
        fi
        localedef -i "${name%%.*}" -f "${name#*.}" "$name"
    done
}

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case $status in
    *" installed") ;;
    *) missing="$missing $package" ;;
    esac
done

if [ -z "$missing" ]; then
    make_locales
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
make_locales
