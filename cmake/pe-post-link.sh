#!/bin/sh
# After the link, in place: sets the checksum field of the PE file's optional
# header to 0 (the package format wants it so, and GNU ld always writes one),
# marks the image to be run from swap when it is started from removable
# or network media, and makes the resources read-only. The program's own
# code is paged in from its file on demand; a package on a share or a stick
# that changes or goes away while the dialog is open would otherwise crash
# the installer. GNU ld marks .rsrc writable by its name, though nothing
# writes to the resources; it has no switch for any of these.
set -eu
file=$1

# Reads and writes little-endian numbers of `size` bytes at `offset`.
readNumber() { od -An -tu"$2" -j"$1" -N"$2" "$file" | tr -d ' '; }
writeBytes() { printf "$2" | dd of="$file" bs=1 seek="$1" conv=notrunc status=none; }

peOffset=$(readNumber 60 4)
# Signature (4 bytes), then the file header: its characteristics at 18.
characteristicsOffset=$((peOffset + 4 + 18))
# IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP 0x0400, IMAGE_FILE_NET_RUN_FROM_SWAP 0x0800.
characteristics=$(( $(readNumber "$characteristicsOffset" 2) | 0x0C00 ))
writeBytes "$characteristicsOffset" "$(printf '\\%03o\\%03o' $((characteristics & 0xFF)) $((characteristics >> 8)))"
# The file header is 20 bytes; the checksum is at 64 in the optional header.
checksumOffset=$((peOffset + 4 + 20 + 64))
writeBytes "$checksumOffset" '\000\000\000\000'

# The section headers follow the optional header, whose size is at 16 in the
# file header; their number is at 2. In each 40-byte header the name is the
# first 8 bytes, the characteristics are at 36, and their top byte holds
# IMAGE_SCN_MEM_WRITE (0x80000000).
sectionCount=$(readNumber $((peOffset + 4 + 2)) 2)
sectionHeaders=$((peOffset + 4 + 20 + $(readNumber $((peOffset + 4 + 16)) 2)))
found=
i=0
while [ "$i" -lt "$sectionCount" ]; do
    header=$((sectionHeaders + i * 40))
    name=$(dd if="$file" bs=1 skip="$header" count=8 status=none | tr -d '\000')
    if [ "$name" = .rsrc ]; then
        topByte=$(( $(readNumber $((header + 39)) 1) & 0x7F ))
        writeBytes $((header + 39)) "$(printf '\\%03o' "$topByte")"
        found=yes
    fi
    i=$((i + 1))
done
[ -n "$found" ] || { echo "pe-post-link.sh: no .rsrc section in $file" >&2; exit 1; }
