#!/bin/sh
# After the link, in place: sets the checksum field of the PE file's optional
# header to 0 (the package format wants it so, and GNU ld always writes one),
# marks the image to be run from swap when it is started from removable
# or network media, and points the resource and base relocation
# directories at the resources and the relocations, which installer.ld puts
# among the constants. The program's own code is paged in from its file on
# demand; a package on a share or a stick that changes or goes away while
# the dialog is open would otherwise crash the installer. GNU ld fills in
# those two directories only from sections named .rsrc and .reloc, which
# this image does not have (each section costs up to 511 bytes of padding
# and 40 of header), and has no switch for any of this: the addresses come
# from the symbols of installer.ld, in the link map (the second argument).
set -eu
file=$1
map=$2

# Reads and writes little-endian numbers of `size` bytes at `offset`.
readNumber() { od -An -tu"$2" -j"$1" -N"$2" "$file" | tr -d ' '; }
writeNumber() {
    offset=$1 size=$2 value=$3 bytes=
    while [ "$size" -gt 0 ]; do
        bytes="$bytes$(printf '\\%03o' $((value & 0xFF)))"
        value=$((value >> 8)) size=$((size - 1))
    done
    printf "$bytes" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# The address of a symbol of the linker script, from the map's line
# "0x... name = ...".
symbol() {
    value=$(awk -v name="$1" '$2 == name && $3 == "=" { print $1; exit }' "$map")
    [ -n "$value" ] || { echo "pe-post-link.sh: no $1 in $map" >&2; exit 1; }
    printf '%d' "$value"
}

peOffset=$(readNumber 60 4)
fileHeader=$((peOffset + 4))
optionalHeader=$((fileHeader + 20))
# The file header's characteristics at 18: IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP
# 0x0400 and IMAGE_FILE_NET_RUN_FROM_SWAP 0x0800 set, and
# IMAGE_FILE_RELOCS_STRIPPED 0x0001 cleared, which ld sets when it finds no
# section named .reloc.
characteristics=$(( ($(readNumber $((fileHeader + 18)) 2) | 0x0C00) & ~0x0001 ))
writeNumber $((fileHeader + 18)) 2 "$characteristics"
# The checksum is at 64 in the optional header (PE32+).
writeNumber $((optionalHeader + 64)) 4 0

# The data directories (PE32+): their number at 108, then eight bytes each,
# address relative to the image base and size; the resource table is the
# third, the base relocation table the sixth. The image base is at 24.
[ "$(readNumber "$optionalHeader" 2)" -eq $((0x20B)) ] || { echo "pe-post-link.sh: $file is not PE32+" >&2; exit 1; }
[ "$(readNumber $((optionalHeader + 108)) 4)" -ge 6 ] || { echo "pe-post-link.sh: too few data directories" >&2; exit 1; }
imageBase=$(readNumber $((optionalHeader + 24)) 8)
setDirectory() {
    index=$1 start=$(symbol "$2") end=$(symbol "$3")
    [ "$end" -gt "$start" ] || { echo "pe-post-link.sh: $2 is empty" >&2; exit 1; }
    [ "$(readNumber $((optionalHeader + 112 + index * 8)) 4)" -eq 0 ] ||
        { echo "pe-post-link.sh: directory $index is set already" >&2; exit 1; }
    writeNumber $((optionalHeader + 112 + index * 8)) 4 $((start - imageBase))
    writeNumber $((optionalHeader + 112 + index * 8 + 4)) 4 $((end - start))
}
setDirectory 2 __resources_start __resources_end
setDirectory 5 __relocations_start __relocations_end
