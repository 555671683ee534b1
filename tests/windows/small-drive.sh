#!/bin/sh
# Runs a test program with SMALL_DRIVE naming, as Wine sees it, a file
# system of 64 KiB of its own, mounted at the folder given for the run:
# small-drive.sh <folder> <program> [arguments]. Where this user cannot
# mount one, it runs nothing and ends 77, which CTest reports as skipped.
set -u
folder=$1
shift
mkdir -p "$folder"
mount -t tmpfs -o size=64k tmpfs "$folder" 2>/dev/null || exit 77
SMALL_DRIVE="Z:$(printf '%s' "$folder" | tr / '\\')" "$@"
status=$?
umount "$folder"
exit $status
