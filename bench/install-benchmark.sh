#!/bin/sh
# Installing under Wine, measured side by side in one run: how soon a
# package's INSTALL dialog shows, how much memory the package's process
# takes from start to exit, and how soon the installed saver runs once
# Install is pressed. installer.exe (packed by saverpack) is run against
#   bare      a program that shows the same INSTALL template at once,
#   baseline  the bare dialog, then the installer's work by the shortest
#             route (CopyFileA, FlushFileBuffers, the same shell request,
#             CreateProcessA),
#   NSIS      a general-purpose installer (makensis) that asks once, then
#             writes and starts the same saver, for reference,
# and, when asked for, an earlier installer.exe ("old"). Each payload size
# is a block of rounds: one untimed warm-up round that checks what every
# program shows and installs, then REPS timed rounds. Every program runs
# once a round, in one order on odd rounds and in the reverse order on even
# ones, so that all see the same machine state; the figures are medians over
# the rounds. Run by hand, never from the tests:
#
#   bench/install-benchmark.sh
#   OLD_COMMIT=6b60d9e bench/install-benchmark.sh    (with that commit's installer)
#   INSTALLER_COMMIT=HEAD OLD_COMMIT=6b60d9e bench/install-benchmark.sh
#
# Settings, from the environment:
#   REPS           timed rounds for each size (default 7)
#   SIZES          payload sizes, any of: 0 64m 256m 1g (default all four)
#   INSTALLER      the installer.exe to pack (default: the Windows build's), or
#   INSTALLER_COMMIT  a commit whose installer.exe is built for that (from
#                  `git archive`, in build/bench-install/installer-build)
#   OLD_INSTALLER  an earlier installer.exe to run beside it, or
#   OLD_COMMIT     a commit whose installer.exe is built for that (in
#                  build/bench-install/old-build)
#   SETTLE_MS      pause between the dialog's showing and the press (default 300)
#
# Needs the Windows build's installer.exe, MinGW-w64 (posix threads), wine,
# makensis (Debian package nsis), cmake for its own saverpack, and xvfb-run
# when there is no display. Everything it makes is under
# build/bench-install: the helper programs, its own saverpack (host/) and Wine
# prefix, and the random payloads (data/, 1.3 GiB, kept for later runs).
# Each size's packages (up to 3 GiB at 1 GiB) and the installed copies are
# removed as soon as they are measured. Method and results:
# docs/performance.md, "Installing under Wine".
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench-install
reps=${REPS:-7}
sizes=${SIZES:-0 64m 256m 1g}
settle=${SETTLE_MS:-300}
installer=${INSTALLER:-$root/build/windows/installer/installer.exe}
installerCommit=${INSTALLER_COMMIT:-}
oldInstaller=${OLD_INSTALLER:-}
oldCommit=${OLD_COMMIT:-}
name="Bench Saver"

fail() { echo "install-benchmark: $*" >&2; exit 1; }

[ -n "$installerCommit" ] || [ -f "$installer" ] || fail "no installer at $installer; build the windows preset first"
[ -z "$oldInstaller" ] || [ -f "$oldInstaller" ] || fail "no installer at $oldInstaller"
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver wineboot makensis cmake; do
    command -v "$tool" >/dev/null || fail "$tool is missing (Debian: g++-mingw-w64-x86-64-posix, wine, nsis, cmake)"
done
for size in $sizes; do
    case $size in 0 | 64m | 256m | 1g) ;; *) fail "unknown size $size (use 0, 64m, 256m, 1g)" ;; esac
done
case $reps in '' | *[!0-9]*) fail "REPS must be a number" ;; esac

# Wine's windows need a display: a virtual one when there is none.
if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || fail "no display and no xvfb-run (Debian: xvfb xauth)"
    exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi

bin=$work/bin
data=$work/data
packages=$work/packages
run=$work/run
mkdir -p "$bin" "$data" "$packages" "$run"
log=$work/wine.log
: >"$log"

bytesOf() {
    case $1 in 0) echo 0 ;; 64m) echo 67108864 ;; 256m) echo 268435456 ;; 1g) echo 1073741824 ;; esac
}
labelOf() {
    case $1 in 0) echo "0 B" ;; 64m) echo "64 MiB" ;; 256m) echo "256 MiB" ;; 1g) echo "1 GiB" ;; esac
}
# A Linux path as Wine sees it: drive Z: is the root.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

echo "== building the helper programs in $bin"
cxx="x86_64-w64-mingw32-g++-posix -O2 -Wall -Wextra -static -s"
src=$root/bench/install
# The INSTALL template from the installer's own resource script; it names
# its icon and manifest relative to ui/.
x86_64-w64-mingw32-windres -I "$root" -I "$root/ui" "$root/ui/installer.rc" -O coff -o "$bin/installer-res.o"
$cxx -mwindows "$src/bare_dialog.cpp" "$bin/installer-res.o" -o "$bin/bare.exe"
$cxx -mwindows "$src/baseline.cpp" "$bin/installer-res.o" -lole32 -lshell32 -o "$bin/baseline.exe"
$cxx -mwindows "$src/stamp.cpp" -o "$bin/stamp.exe"
$cxx "$src/hog.cpp" -o "$bin/hog.exe"
$cxx -I "$root" "$src/driver.cpp" "$root/tests/tools/ui_driver.cpp" -lpsapi -lgdi32 -luser32 -o "$bin/driver.exe"

echo "== building saverpack (Release, no sanitizers) in $work/host"
cmake -S "$root" -B "$work/host" -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF >"$work/host.log" 2>&1 ||
    { cat "$work/host.log"; fail "cannot configure the host build"; }
cmake --build "$work/host" --target saverpack -j "$(nproc)" >>"$work/host.log" 2>&1 ||
    { cat "$work/host.log"; fail "cannot build saverpack"; }
saverpack=$work/host/packager/saverpack

# buildInstaller COMMIT NAME: installer.exe of that commit, built as the
# windows preset builds it (MinSizeRel, the MinGW-w64 toolchain file) in
# $work/NAME-build from the commit's files; prints its path.
buildInstaller() {
    rm -rf "$work/$2-src" "$work/$2-build"
    mkdir -p "$work/$2-src"
    git -C "$root" archive "$1" | tar -x -C "$work/$2-src" || fail "cannot read commit $1"
    { cmake -S "$work/$2-src" -B "$work/$2-build" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE="$work/$2-src/cmake/mingw-w64-x86_64.cmake" &&
        cmake --build "$work/$2-build" --target installer -j "$(nproc)"; } >"$work/$2.log" 2>&1 ||
        { cat "$work/$2.log" >&2; fail "cannot build the installer of $1"; }
    echo "$work/$2-build/installer/installer.exe"
}
if [ -n "$installerCommit" ]; then
    echo "== building installer.exe of $installerCommit in $work/installer-build"
    installer=$(buildInstaller "$installerCommit" installer)
    installerCommit=$(git -C "$root" rev-parse --short "$installerCommit")
fi
if [ -n "$oldCommit" ] && [ -z "$oldInstaller" ]; then
    echo "== building installer.exe of $oldCommit in $work/old-build"
    oldInstaller=$(buildInstaller "$oldCommit" old)
    oldCommit=$(git -C "$root" rev-parse --short "$oldCommit")
fi
# The programs under test are copied now: a build that replaces them while
# the benchmark runs changes nothing here.
cp "$installer" "$work/installer.exe"
installerFrom=$installer
installer=$work/installer.exe
if [ -n "$oldInstaller" ]; then
    cp "$oldInstaller" "$work/old-installer.exe"
    oldFrom=$oldInstaller
    oldInstaller=$work/old-installer.exe
fi

# The payloads: the stamp program followed by random bytes, up to the size.
# The random bytes are made once; a rebuilt stamp program is written over
# the start of the file.
stampSize=$(stat -c %s "$bin/stamp.exe")
for size in $sizes; do
    payload=$data/payload-$size.scr
    bytes=$(bytesOf "$size")
    if [ "$bytes" -eq 0 ]; then
        : >"$payload"
        continue
    fi
    if [ "$(stat -c %s "$payload" 2>/dev/null || echo 0)" -ne "$bytes" ]; then
        echo "== making the $(labelOf "$size") payload from /dev/urandom"
        { cat "$bin/stamp.exe"; head -c $((bytes - stampSize)) /dev/urandom; } >"$payload.new"
        mv "$payload.new" "$payload"
    elif ! cmp -s -n "$stampSize" "$bin/stamp.exe" "$payload"; then
        dd if="$bin/stamp.exe" of="$payload" conv=notrunc status=none
    fi
done

windows=$work/wineprefix/drive_c/windows
target=$windows/$name.scr
cleanup() {
    rm -rf "$packages" "$run/stamp.log" "$run/result.txt"
    rm -f "$target" "$windows"/ssi*.tmp
    # Only this benchmark's own prefix.
    WINEPREFIX=$work/wineprefix wineserver -k </dev/null >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "== Wine prefix $WINEPREFIX"
# One wineserver for the whole run, started first so that wineboot and every
# program use it. Wine's helpers keep inherited descriptors open, so none of
# them gets a pipe of ours.
wineserver -p </dev/null >/dev/null 2>&1 || true
wineboot -i </dev/null >>"$log" 2>&1 || { cat "$log"; fail "wineboot failed"; }
# Windows not managed by a window manager: Wine otherwise waits 2 s for one
# each time a window closes.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$log" 2>&1
rm -f "$target" "$windows"/ssi*.tmp

results=$work/results-last.tsv
: >"$results"

# measure ROUND PROGRAM SIZE: one run of the driver on that program; the
# figures go to $results (round "warm" is checked, not counted).
measure() {
    round=$1 program=$2 size=$3
    payload=$data/payload-$size.scr
    # The saver's stamp is awaited wherever a saver is installed.
    stamp=""
    if [ "$program" != bare ] && [ "$program" != writestep ] && [ "$(bytesOf "$size")" -gt 0 ]; then
        stamp="--stamp $(winpath "$run/stamp.log")"
    fi
    # INSTALL is found by its name control (1018), NSIS's message box by its
    # text (65535).
    item=1018
    case $program in
    bare) set -- "$(winpath "$bin/bare.exe")" ;;
    installer | old) set -- "$(winpath "$packages/$program-$size.exe")" ;;
    # The installer's write step run alone, as the installer starts it
    # after Install: its memory is its own process's.
    writestep) set -- --no-dialog --write-step "$(winpath "$packages/installer-$size.exe")" ;;
    baseline) set -- "$(winpath "$bin/baseline.exe")" "$(winpath "$payload")" "$name" ;;
    nsis) item=65535; set -- "$(winpath "$packages/nsis-$size.exe")" ;;
    esac
    rm -f "$target" "$windows"/ssi*.tmp "$run/result.txt"
    # Nothing that an earlier run wrote is still on its way to the disk.
    sync
    # shellcheck disable=SC2086
    if [ "$program" = writestep ]; then
        wine "$(winpath "$bin/driver.exe")" --out "$(winpath "$run/result.txt")" --timeout 120000 "$@" \
            </dev/null >>"$log" 2>&1 || true
    else
        wine "$(winpath "$bin/driver.exe")" --out "$(winpath "$run/result.txt")" --item "$item" --press 1 \
            --settle "$settle" --timeout 120000 $stamp "$@" </dev/null >>"$log" 2>&1 || true
    fi
    figures=$(head -n 1 "$run/result.txt" 2>/dev/null || true)
    [ -n "$figures" ] || fail "the driver gave no result for $program $size (see $log)"
    printf '%s\t%s\t%s\t%s\n' "$round" "$program" "$size" "$figures" >>"$results"
    [ "$round" = warm ] && check "$program" "$size"
    rm -f "$target" "$windows"/ssi*.tmp
}

value() { tr ' ' '\n' | sed -n "s/^$1=//p"; }

# What the warm-up round must show before any figure is taken: the right
# dialog, the payload installed byte for byte, and the saver started with
# "<path> xxx xxx" (NSIS's Exec line quotes the path).
check() {
    program=$1 size=$2
    figures=$(head -n 1 "$run/result.txt")
    shown=$(sed -n 's/^dialog_text=//p' "$run/result.txt")
    saver=$(sed -n 's/^saver_command_line=//p' "$run/result.txt" | tr -d '"')
    status=$(echo "$figures" | value exit)
    if [ "$program" = writestep ]; then
        # 0x53560001: written.
        [ "$status" = 1398145025 ] || fail "write step $size: exit status $status"
        cmp -s "$target" "$data/payload-$size.scr" || fail "write step $size: the installed file is not the payload"
        return 0
    fi
    case $program in
    installer | old) want="$name" ;;
    bare | baseline) want="[NAME]" ;;
    nsis) want="This program will install $name Screen Saver on your computer." ;;
    esac
    [ "$shown" = "$want" ] || fail "$program $size: the dialog showed \"$shown\", not \"$want\""
    if [ "$program" = bare ]; then
        [ "$status" = 0 ] || fail "bare: exit status $status"
        return 0
    fi
    [ -f "$target" ] || fail "$program $size: nothing installed at $target"
    cmp -s "$target" "$data/payload-$size.scr" || fail "$program $size: the installed file is not the payload"
    if [ "$(bytesOf "$size")" -gt 0 ]; then
        [ "$saver" = "C:\\windows\\$name.scr xxx xxx" ] || fail "$program $size: saver started as \"$saver\""
        [ "$status" = 0 ] || fail "$program $size: exit status $status"
    fi
}

echo "== checking the memory figure: a program that touches 0, then 512 MiB and ends at once"
for mib in 0 512; do
    wine "$(winpath "$bin/driver.exe")" --out "$(winpath "$run/result.txt")" --no-dialog \
        "$(winpath "$bin/hog.exe")" "$mib" </dev/null >>"$log" 2>&1 || true
    peak=$(head -n 1 "$run/result.txt" | value peak_kib)
    echo "   touching $mib MiB: peak working set $peak KiB"
    case $peak in '' | *[!0-9]*) fail "no memory figure for the touching program" ;; esac
    # The last polls before the end may miss a few pages, not more.
    if [ "$mib" -eq 0 ]; then hogBase=$peak; else
        [ $((peak - hogBase)) -ge $((mib * 1024 * 98 / 100)) ] ||
            fail "the memory figure missed the peak: $peak KiB for $mib MiB touched"
    fi
done

# Packs `payload` with `installer` into `package` as a screen saver.
# saverpack refuses an empty screen saver, which is no program; the 0 B
# round still wants the installer's own cost with nothing to copy, so that
# payload is packed as a module and the kind tag at byte 84 written over.
pack() {
    if [ -s "$2" ]; then
        "$saverpack" scr --name "$name" --installer "$1" -o "$3" "$2" >/dev/null
    else
        "$saverpack" mod --name "$name" --installer "$1" -o "$3" "$2" >/dev/null &&
            printf 'SCR' | dd of="$3" bs=1 seek=84 conv=notrunc status=none
    fi
}

programs="bare installer writestep"
[ -n "$oldInstaller" ] && programs="$programs old"
programs="$programs baseline nsis"
started=$(date +%s)
for size in $sizes; do
    echo "== $(labelOf "$size"): packing, a warm-up round, then $reps rounds of: $programs"
    payload=$data/payload-$size.scr
    pack "$installer" "$payload" "$packages/installer-$size.exe"
    [ -z "$oldInstaller" ] || pack "$oldInstaller" "$payload" "$packages/old-$size.exe"
    makensis -V1 "-DPAYLOAD=$payload" "-DOUTFILE=$packages/nsis-$size.exe" "-DSAVER_NAME=$name" \
        "$src/saver.nsi" >"$work/makensis.log" 2>&1 || { cat "$work/makensis.log"; fail "makensis failed"; }
    [ "$size" = "$(echo "$sizes" | awk '{ print $1 }')" ] &&
        nsisOwn=$(($(stat -c %s "$packages/nsis-$size.exe") - $(bytesOf "$size")))
    # A warm page cache: every file that the rounds read, read once.
    for file in "$payload" "$packages"/*.exe; do cat "$file" >/dev/null; done

    for program in $programs; do measure warm "$program" "$size"; done
    i=1
    while [ "$i" -le "$reps" ]; do
        if [ $((i % 2)) -eq 1 ]; then order=$programs; else order=$(echo "$programs" | awk '{ for (i = NF; i > 0; i--) printf "%s ", $i }'); fi
        for program in $order; do measure "$i" "$program" "$size"; done
        i=$((i + 1))
    done
    echo "   done ($(($(date +%s) - started)) s so far)"
    rm -f "$packages"/*
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "== machine: $(nproc) CPUs ($cpu), $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory," \
    "$(df -h "$work" | awk 'NR == 2 { print $1 " (" $2 ", " $4 " free)" }'), $(findmnt -n -o FSTYPE -T "$work" 2>/dev/null)," \
    "Linux $(uname -r), $(wine --version 2>/dev/null), makensis $(makensis -VERSION)"
identity() { echo "$(stat -c %s "$1") bytes, SHA-256 $(sha256sum "$1" | cut -c 1-16)"; }
echo "== installer: $installerFrom${installerCommit:+ (built from $installerCommit)}, $(identity "$installer")"
[ -z "$oldInstaller" ] || echo "== old:       $oldFrom${oldCommit:+ (built from $oldCommit)}, $(identity "$oldInstaller")"

# The tables: medians over the timed rounds, with the smallest and largest
# single run in brackets, and the ratios of the medians. A cell with fewer
# runs than rounds (a run that did not give the figure) says how many it has.
grep -v '^warm' "$results" | awk -F '\t' -v sizes="$sizes" -v reps="$reps" -v old="${oldInstaller:+1}" '
function field(text, key,    n, parts, i, kv) {
    n = split(text, parts, " ")
    for (i = 1; i <= n; i++) { split(parts[i], kv, "="); if (kv[1] == key) return kv[2] }
    return "-"
}
function add(key, v) { if (v != "-" && v != "") { count[key]++; val[key, count[key]] = v + 0 } }
function median(key,    n, i, j, t, a) {
    n = count[key]; if (n == 0) return ""
    for (i = 1; i <= n; i++) a[i] = val[key, i]
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    lo[key] = a[1]; hi[key] = a[n]
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function cell(key, scale, digits,    m, text) {
    m = median(key)
    if (m == "") return sprintf("%-23s", "-")
    text = sprintf("%." digits "f [%." digits "f-%." digits "f]", m / scale, lo[key] / scale, hi[key] / scale)
    if (count[key] < reps) text = text " n=" count[key]
    return sprintf("%-23s", text)
}
function ratio(a, b,    x, y) {
    x = median(a); y = median(b)
    return sprintf("%-14s", (x == "" || y == "" || y == 0) ? "-" : sprintf("%.2f", x / y))
}
function label(s) { return s == "0" ? "0 B" : s == "64m" ? "64 MiB" : s == "256m" ? "256 MiB" : "1 GiB" }
# One table: a row for each size, a cell for each program, then the ratios
# of the installer (and the old one) to the reference named by "against".
function table(title, metric, scale, digits, withBare, against, skipEmpty,    i, k, row, head) {
    printf "\n%s\n", title
    head = sprintf("%-8s ", "payload")
    if (withBare) head = head sprintf("%-23s ", "bare")
    head = head sprintf("%-23s ", "installer")
    if (old) head = head sprintf("%-23s ", "old")
    head = head sprintf("%-23s %-23s ", "baseline", "NSIS")
    for (k = 1; k <= nAgainst; k++) {
        head = head sprintf("%-14s ", "inst/" against[k])
        if (old) head = head sprintf("%-14s ", "old/" against[k])
    }
    print head
    for (i = 1; i <= n; i++) {
        if (skipEmpty && s[i] == "0") continue
        row = sprintf("%-8s ", label(s[i]))
        if (withBare) row = row cell("bare|" s[i] "|" metric, scale, digits) " "
        row = row cell("installer|" s[i] "|" metric, scale, digits) " "
        if (old) row = row cell("old|" s[i] "|" metric, scale, digits) " "
        row = row cell("baseline|" s[i] "|" metric, scale, digits) " " cell("nsis|" s[i] "|" metric, scale, digits) " "
        for (k = 1; k <= nAgainst; k++) {
            row = row ratio("installer|" s[i] "|" metric, against[k] "|" s[i] "|" metric) " "
            if (old) row = row ratio("old|" s[i] "|" metric, against[k] "|" s[i] "|" metric) " "
        }
        print row
    }
}
{
    add($2 "|" $3 "|visible", field($4, "visible_ms"))
    add($2 "|" $3 "|install", field($4, "install_ms"))
    add($2 "|" $3 "|peak", field($4, "peak_kib"))
}
END {
    n = split(sizes, s, " ")
    nAgainst = split("bare", against, " ")
    table("Start to the dialog visible (NSIS: its message box), ms: median [fastest-slowest] of " reps " rounds",
          "visible", 1, 0, 1, against, 0)
    nAgainst = split("bare baseline", against, " ")
    table("Peak working set, start to exit with Install pressed, MiB: median [lowest-highest]",
          "peak", 1024, 1, 1, against, 0)
    nAgainst = split("baseline", against, " ")
    table("Install pressed to the saver started, ms: median [fastest-slowest]",
          "install", 1, 0, 0, against, 1)
    # The write step is a process of its own: its peak is not in the
    # installer column above.
    printf "\nPeak working set of the write step run alone (the installer with /write-step), MiB\n"
    printf "%-8s %-23s %-14s\n", "payload", "write step", "step/bare"
    for (i = 1; i <= n; i++)
        printf "%-8s %s %s\n", label(s[i]), cell("writestep|" s[i] "|peak", 1024, 1),
               ratio("writestep|" s[i] "|peak", "bare|" s[i] "|peak")
}'

echo
echo "Sizes, bytes: installer.exe $(stat -c %s "$installer"),${oldInstaller:+ old installer.exe $(stat -c %s "$oldInstaller"),}" \
    "bare.exe $(stat -c %s "$bin/bare.exe"), baseline.exe $(stat -c %s "$bin/baseline.exe")," \
    "NSIS installer without its payload ${nsisOwn:-?}, stamp.exe (the saver) $stampSize"
echo "Every run's figures: $results"
