#!/bin/sh
# Times `saverpack mod` on a 1 GiB payload against `cp` of the same file
# followed by `sync` of the copy (saverpack flushes the package before it
# puts it in place, so the copy is flushed too), and `saverpack inspect` of
# the package against a plain read of it (`cat` into /dev/null), in the same
# run, and measures saverpack's peak memory. A module, because the payload is
# random bytes and saverpack packs only programs as screen savers. With
# OTHER=path/to/saverpack, that saverpack (an earlier build, say) is timed
# in the same rounds, side by side. Run by hand:
#   bench/pack-benchmark.sh            (REPS=7 bench/pack-benchmark.sh for more rounds)
# Needs the Windows build's installer.exe (cmake --preset windows && cmake
# --build --preset windows). Builds its own optimised, unsanitised saverpack
# in build/bench and keeps its data there (about 3 GiB while it runs).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
data=$build/data
reps=${REPS:-5}
installer=${INSTALLER:-$root/build/windows/installer/installer.exe}
other=${OTHER:-}

[ -f "$installer" ] || { echo "pack-benchmark: no installer at $installer; build the windows preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "pack-benchmark: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

echo "== building saverpack (Release, no sanitizers) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF >/dev/null
cmake --build "$build" --target saverpack -j "$(nproc)" >/dev/null
saverpack=$build/packager/saverpack

mkdir -p "$data"
payload=$data/payload.bin
if [ "$(stat -c %s "$payload" 2>/dev/null || echo 0)" -ne 1073741824 ]; then
    echo "== making a 1 GiB payload from /dev/urandom"
    dd if=/dev/urandom of="$payload" bs=1M count=1024 status=none
fi
sync

# Cold rounds drop the page cache before each timed command, so the
# payload comes from the disk; warm rounds leave it cached. Either way,
# dirty pages are written back (sync) before each command.
if (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    modes="cold warm"
else
    modes="warm"
    echo "== the page cache cannot be dropped here (no write access to /proc/sys/vm/drop_caches): warm rounds only"
fi
prepare() {
    sync
    if [ "$1" = cold ]; then echo 3 >/proc/sys/vm/drop_caches; fi
}

# Seconds taken by a command, to the millisecond; its /usr/bin/time -v
# report goes to $data/time.txt.
timed() {
    start=$(date +%s%N)
    # The command's own output (saverpack's success line) is not the time.
    /usr/bin/time -v -o "$data/time.txt" "$@" >/dev/null
    end=$(date +%s%N)
    echo "$start $end" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }'
}

median() {
    tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

peakKiB() {
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$data/time.txt"
}

# Rounds of one mode: cp, then saverpack (and the other one), in turn, then
# cat and inspect of the package in turn. Sets peak (KiB, the most of any
# saverpack run so far) and adds the medians to the summary.
peak=0
rounds() {
    mode=$1
    echo "== $reps $mode rounds: cp + sync and pack, then cat and inspect, in turn"
    cpTimes="" packTimes="" otherPackTimes="" catTimes="" inspectTimes="" otherInspectTimes=""
    i=1
    while [ "$i" -le "$reps" ]; do
        rm -f "$data/copy.bin" "$data/package.exe" "$data/other.exe"
        prepare "$mode"
        t=$(timed sh -c 'cp "$1" "$2" && sync "$2"' sh "$payload" "$data/copy.bin")
        cpTimes="$cpTimes $t"
        rm -f "$data/copy.bin"
        prepare "$mode"
        p=$(timed "$saverpack" mod --name "Benchmark" --installer "$installer" -o "$data/package.exe" "$payload" 2>/dev/null)
        packTimes="$packTimes $p"
        kib=$(peakKiB)
        [ "$kib" -gt "$peak" ] && peak=$kib
        line="   round $i: cp $t s, pack $p s (peak RSS $kib KiB)"
        if [ -n "$other" ]; then
            prepare "$mode"
            o=$(timed "$other" mod --name "Benchmark" --installer "$installer" -o "$data/other.exe" "$payload" 2>/dev/null)
            otherPackTimes="$otherPackTimes $o"
            rm -f "$data/other.exe"
            line="$line, other pack $o s"
        fi
        prepare "$mode"
        c=$(timed cat "$data/package.exe")
        catTimes="$catTimes $c"
        prepare "$mode"
        n=$(timed "$saverpack" inspect "$data/package.exe")
        inspectTimes="$inspectTimes $n"
        line="$line; cat $c s, inspect $n s"
        if [ -n "$other" ]; then
            prepare "$mode"
            q=$(timed "$other" inspect "$data/package.exe")
            otherInspectTimes="$otherInspectTimes $q"
            line="$line, other inspect $q s"
        fi
        echo "$line"
        i=$((i + 1))
    done
    cpMedian=$(echo "$cpTimes" | median)
    packMedian=$(echo "$packTimes" | median)
    catMedian=$(echo "$catTimes" | median)
    inspectMedian=$(echo "$inspectTimes" | median)
    ratio=$(echo "$packMedian $cpMedian" | awk '{ printf "%.2f", $1 / $2 }')
    inspectRatio=$(echo "$inspectMedian $catMedian" | awk '{ printf "%.2f", $1 / $2 }')
    summary="$summary
== $mode, medians of $reps: cp + sync $cpMedian s, pack $packMedian s, ratio $ratio (aim: at most 1.10)
== $mode, medians of $reps: cat $catMedian s, inspect $inspectMedian s, ratio $inspectRatio (aim: at most 3)"
    if [ -n "$other" ]; then
        summary="$summary
== $mode, medians of $reps, the other saverpack: pack $(echo "$otherPackTimes" | median) s, inspect $(echo "$otherInspectTimes" | median) s"
    fi
}

summary=""
for mode in $modes; do
    rounds "$mode"
done

# The package must hold the payload byte for byte after the installer and
# the 255-byte name field.
offset=$(( $(stat -c %s "$installer") + 255 ))
tail -c +$((offset + 1)) "$data/package.exe" | cmp -s - "$payload" || { echo "pack-benchmark: the package's payload differs" >&2; exit 1; }
rm -f "$data/package.exe"

peakMiB=$(echo "$peak" | awk '{ printf "%.1f", $1 / 1024 }')

echo "== machine: $(nproc) CPUs, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory," \
     "$(df -h "$data" | awk 'NR == 2 { print $1 " (" $2 ", " $4 " free)" }'), file system $(findmnt -n -o FSTYPE -T "$data" 2>/dev/null || stat -f -c %T "$data")"
echo "$summary" | grep .
echo "== saverpack peak RSS: $peak KiB = $peakMiB MiB (aim: under 16 MiB)"
