#!/bin/sh
# Sets the checksum field of a PE file's optional header to 0, in place.
set -eu
file=$1
peOffset=$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')
# Signature (4 bytes), file header (20 bytes), then the checksum at offset 64
# of the optional header.
checksumOffset=$((peOffset + 4 + 20 + 64))
printf '\000\000\000\000' | dd of="$file" bs=1 seek="$checksumOffset" conv=notrunc status=none
