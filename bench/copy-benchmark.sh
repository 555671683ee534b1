#!/bin/sh
# Ways for the write step to copy a payload out of its package, measured
# side by side under Wine in one run: copy_variants.exe (bench/install/)
# copies the same payload, which lies at an odd offset (33,023) inside a
# package file, to a new file, once in each way, in a Wine process of its
# own, and times the copy from opening the files to the flushed file in
# place. The baseline is CopyFileA of the payload as a file of its own and
# FlushFileBuffers. Each payload size is a block of rounds: one untimed
# warm-up round that checks every way's bytes (cmp) and CRC-32C, then REPS
# timed rounds, the ways in one order on odd rounds and in the reverse order
# on even ones. Each run's time is split into the copy before
# FlushFileBuffers and the flush itself. It also times, once, the start and end of a program that
# exits at once (what one more process costs under Wine). Run by hand,
# never from the tests:
#
#   bench/copy-benchmark.sh
#   REPS=9 SIZES=1g VARIANTS="copyfile loop thread+256k" bench/copy-benchmark.sh
#
# Settings, from the environment:
#   REPS      timed rounds for each size (default 7)
#   SIZES     payload sizes, any of: 256m 1g (default both)
#   VARIANTS  the ways to run (default: all below); see copy_variants.cpp
#   CACHE     warm (default: both files are read once before the rounds and
#             stay cached) or cold (the page cache dropped before every run,
#             as root)
#
# Needs MinGW-w64 (posix threads) and wine. Everything it makes is under
# build/bench-copy: the programs, its own Wine prefix, and the random
# payloads and packages (data/, 2.5 GiB, kept for later runs). Method and
# results: docs/performance.md, "Copy variants for the write step".
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench-copy
reps=${REPS:-7}
sizes=${SIZES:-256m 1g}
# (FileAllocationInfo, "alloc", is not among them: Wine 8 answers it with
# ERROR_CALL_NOT_IMPLEMENTED.)
variants=${VARIANTS:-"copyfile loop loop+nocrc loop+64k loop+128k loop+256k loop+4m loop+eof
loop+noseq loop+wt loop+direct loop+nomark loop+plain+reopen thread thread+256k thread+256k+slots3
ovl ovl+256k map map+256k map+4m loop+inflush loop+bgflush8 loop+bgflush loop+bgflush128"}
# Where the payload starts in its package, and what follows it there.
offset=33023
tail=4321

fail() { echo "copy-benchmark: $*" >&2; exit 1; }

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot; do
    command -v "$tool" >/dev/null || fail "$tool is missing (Debian: g++-mingw-w64-x86-64-posix, wine)"
done
for size in $sizes; do
    case $size in 256m | 1g) ;; *) fail "unknown size $size (use 256m, 1g)" ;; esac
done
case $reps in '' | *[!0-9]*) fail "REPS must be a number" ;; esac

bin=$work/bin
data=$work/data
target=$work/target
mkdir -p "$bin" "$data" "$target"
log=$work/wine.log
: >"$log"

bytesOf() { case $1 in 256m) echo 268435456 ;; 1g) echo 1073741824 ;; esac; }
labelOf() { case $1 in 256m) echo "256 MiB" ;; 1g) echo "1 GiB" ;; esac; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

echo "== building copy_variants.exe and exit_at_once.exe in $bin"
src=$root/bench/install
x86_64-w64-mingw32-g++-posix -O2 -Wall -Wextra -static -s -I "$root" "$src/copy_variants.cpp" \
    "$root/core/crc32c.cpp" -lpsapi -o "$bin/copy_variants.exe"
x86_64-w64-mingw32-g++-posix -Os -Wall -Wextra -s -nostdlib -Wl,-e,exitAtOnce "$src/exit_at_once.cpp" \
    -lkernel32 -o "$bin/exit_at_once.exe"

# The payloads, and packages that hold them at the offset between random
# bytes: made once and kept.
for size in $sizes; do
    bytes=$(bytesOf "$size")
    payload=$data/payload-$size.bin
    package=$data/package-$size.bin
    if [ "$(stat -c %s "$payload" 2>/dev/null || echo 0)" -ne "$bytes" ]; then
        echo "== making the $(labelOf "$size") payload from /dev/urandom"
        head -c "$bytes" /dev/urandom >"$payload.new"
        mv "$payload.new" "$payload"
        rm -f "$package"
    fi
    if [ "$(stat -c %s "$package" 2>/dev/null || echo 0)" -ne $((offset + bytes + tail)) ]; then
        echo "== making its package (the payload at offset $offset)"
        { head -c "$offset" /dev/urandom; cat "$payload"; head -c "$tail" /dev/urandom; } >"$package.new"
        mv "$package.new" "$package"
    fi
done

cleanup() {
    rm -f "$target"/*
    WINEPREFIX=$work/wineprefix wineserver -k </dev/null >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "== Wine prefix $WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
wineboot -i </dev/null >>"$log" 2>&1 || { cat "$log"; fail "wineboot failed"; }
exe=$(winpath "$bin/copy_variants.exe")

cache=${CACHE:-warm}
case $cache in
warm) ;;
cold) (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null || fail "the page cache cannot be dropped here (not root?)" ;;
*) fail "CACHE must be warm or cold" ;;
esac

results=$work/results-last.tsv
: >"$results"

# measure ROUND VARIANT SIZE: one copy in a Wine process of its own; the
# figures go to $results (round "warm" is checked, not counted).
measure() {
    round=$1 variant=$2 size=$3
    out=$target/copy.bin
    rm -f "$target"/*
    # Nothing that an earlier run wrote is still on its way to the disk.
    sync
    [ "$cache" = warm ] || echo 3 >/proc/sys/vm/drop_caches
    figures=$(wine "$exe" copy "$variant" "$(winpath "$data/package-$size.bin")" "$offset" "$(bytesOf "$size")" \
        "$(winpath "$out")" "$(winpath "$data/payload-$size.bin")" </dev/null 2>>"$log" | tr -d '\r') ||
        fail "$variant $size failed (see $log)"
    [ -n "$figures" ] || fail "$variant $size gave no figures (see $log)"
    printf '%s\t%s\t%s\t%s\n' "$round" "$variant" "$size" "$figures" >>"$results"
    if [ "$round" = warm ]; then
        cmp -s "$out" "$data/payload-$size.bin" || fail "$variant $size: the copy is not the payload"
        crc=$(echo "$figures" | tr ' ' '\n' | sed -n 's/^crc=//p')
        case $variant in
        copyfile | *nocrc*) ;;
        *) [ "$crc" = "$(cat "$data/crc-$size.txt")" ] || fail "$variant $size: CRC-32C $crc, not $(cat "$data/crc-$size.txt")" ;;
        esac
        [ -z "$(ls "$target" | grep -v '^copy.bin$')" ] || fail "$variant $size: left $(ls "$target")"
    fi
    rm -f "$target"/*
}

echo "== starting a program that exits at once, 21 times"
wine "$exe" spawn "$(winpath "$bin/exit_at_once.exe")" 21 </dev/null 2>>"$log" | tr -d '\r' >"$work/spawn.txt" ||
    fail "the start of a program failed (see $log)"
spawn=$(sort -n "$work/spawn.txt" | awk '{ v[NR] = $1 } END { printf "%.1f ms [%.1f-%.1f]", v[(NR + 1) / 2], v[1], v[NR] }')
echo "   median $spawn over 21 starts"

reversed=$(echo "$variants" | tr -s ' \n' '\n\n' | grep . | awk '{ v[NR] = $0 } END { for (i = NR; i > 0; i--) printf "%s ", v[i] }')
started=$(date +%s)
for size in $sizes; do
    echo "== $(labelOf "$size"): the expected CRC-32C, a warm-up round, then $reps rounds ($cache page cache)"
    wine "$exe" crc "$(winpath "$data/payload-$size.bin")" </dev/null 2>>"$log" | tr -d '\r' >"$data/crc-$size.txt"
    # A warm page cache: both files read once.
    cat "$data/package-$size.bin" "$data/payload-$size.bin" >/dev/null
    for variant in $variants; do measure warm "$variant" "$size"; done
    i=1
    while [ "$i" -le "$reps" ]; do
        if [ $((i % 2)) -eq 1 ]; then order=$variants; else order=$reversed; fi
        for variant in $order; do measure "$i" "$variant" "$size"; done
        i=$((i + 1))
    done
    echo "   done ($(($(date +%s) - started)) s so far)"
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "== machine: $(nproc) CPUs ($cpu), $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory," \
    "$(df -h "$work" | awk 'NR == 2 { print $1 }'), $(findmnt -n -o FSTYPE -T "$work" 2>/dev/null)," \
    "Linux $(uname -r), $(wine --version 2>/dev/null)"
echo "== a program that exits at once, CreateProcessA to its end: $spawn"

# The table: for each way, medians over the timed rounds with the fastest
# and slowest run in brackets, of the whole time, of the time before
# FlushFileBuffers and of the flush alone; the whole time's ratios to
# CopyFileA's and to the plain 1 MiB loop's; and the largest peak working
# set of its process.
grep -v '^warm' "$results" | awk -F '\t' -v sizes="$sizes" -v variants="$variants" '
function field(text, key,    n, parts, i, kv) {
    n = split(text, parts, " ")
    for (i = 1; i <= n; i++) { split(parts[i], kv, "="); if (kv[1] == key) return kv[2] }
    return ""
}
function median(key,    n, i, j, t, a) {
    n = count[key]; if (n == 0) return ""
    for (i = 1; i <= n; i++) a[i] = val[key, i]
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    lo[key] = a[1]; hi[key] = a[n]
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function add(key, v) { count[key]++; val[key, count[key]] = v }
function cell(key,    m) {
    m = median(key)
    return m == "" ? "-" : sprintf("%.0f [%.0f-%.0f]", m, lo[key], hi[key])
}
function ratio(a, b,    x, y) { x = median(a); y = median(b); return (x == "" || y == "" || y == 0) ? "-" : sprintf("%.2f", x / y) }
{
    key = $2 "|" $3
    whole = field($4, "ms") + 0; flushed = field($4, "flush_ms")
    add(key "|whole", whole)
    if (flushed != "") { add(key "|copy", whole - flushed); add(key "|flush", flushed + 0) }
    p = field($4, "peak_kib") + 0; if (p > peak[key]) peak[key] = p
}
END {
    ns = split(sizes, s, " "); nv = split(variants, v, " ")
    for (k = 1; k <= ns; k++) {
        label = s[k] == "256m" ? "256 MiB" : "1 GiB"
        printf "\n%s: ms, median [fastest-slowest] of %d rounds; the ratios are of the whole time'\''s medians\n",
               label, count["copyfile|" s[k] "|whole"]
        printf "%-34s %-20s %-9s %-9s %-20s %-20s %s\n", "way", "whole", "/copyfile", "/loop", "before the flush",
               "the flush", "peak MiB"
        for (i = 1; i <= nv; i++) {
            key = v[i] "|" s[k]
            if (median(key "|whole") == "") continue
            printf "%-34s %-20s %-9s %-9s %-20s %-20s %.1f\n", v[i], cell(key "|whole"),
                   ratio(key "|whole", "copyfile|" s[k] "|whole"), ratio(key "|whole", "loop|" s[k] "|whole"),
                   cell(key "|copy"), cell(key "|flush"), peak[key] / 1024
        }
    }
}
'
echo
echo "Every run's figures: $results"
