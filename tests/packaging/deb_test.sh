#!/bin/sh
# The Debian package as a maker gets it: made by CPack from the release
# build, read with dpkg-deb (name, dependencies, contents), unpacked with
# dpkg -x into a scratch folder, and its own saverpack run from there: the
# version, then the sample screen saver packed with the installer.exe it
# finds in the package's share/saverpack.
# Usage: deb_test.sh BUILD_DIR WORK_DIR SAMPLE_SCR
set -eu
build=$1 work=$2 sample=$3
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the Debian package"; }
deb=$(ls "$work"/saverpack_*.deb)
echo "made $deb"

[ "$(dpkg-deb -f "$deb" Package)" = saverpack ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6; do
    case ", $depends" in *", $library "* | *", $library,"* | *", $library") ;; *) fail "no dependency on $library" ;; esac
done
case $depends in *asan* | *ubsan*) fail "depends on a sanitizer run-time: $depends" ;; esac

dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort >"$work/contents"
cat >"$work/expected" <<'LIST'
./usr/bin/saverpack
./usr/share/doc/saverpack/README.md
./usr/share/doc/saverpack/changelog.gz
./usr/share/doc/saverpack/copyright
./usr/share/man/man1/saverpack.1.gz
./usr/share/saverpack/installer.exe
LIST
diff -u "$work/expected" "$work/contents" || fail "the package's files"

root=$work/root
dpkg -x "$deb" "$root"
saverpack=$root/usr/bin/saverpack
# Optimised, stripped and without the sanitizers.
nm "$saverpack" 2>&1 | grep -q "no symbols" || fail "saverpack is not stripped"
if ldd "$saverpack" | grep -q -e asan -e ubsan; then fail "saverpack needs a sanitizer run-time"; fi
size=$(wc -c <"$saverpack")
[ "$size" -lt 2000000 ] || fail "saverpack is $size bytes"

# Debian's own check of the package: no error and no warning.
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt"; fail "lintian"; }
grep -v 'running with root privileges' "$work/lintian.txt" || true
echo "lintian: no errors or warnings"

# The manual page as man shows it: each section, and each command's own.
MANWIDTH=80 man -l "$root/usr/share/man/man1/saverpack.1.gz" 2>"$work/man.err" >"$work/man.txt" ||
    { cat "$work/man.err"; fail "man -l could not render the manual page"; }
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man -l warned about the manual page"; }
for section in NAME SYNOPSIS DESCRIPTION COMMANDS "DISPLAY NAMES" FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section section"
done
for command in scr mod inspect help; do
    grep -qx "   $command" "$work/man.txt" || fail "the manual page has no section for $command"
done
for option in --name --output --publisher --package-version --installer --sign --force; do
    grep -q -- "^       $option" "$work/man.txt" || grep -q -- "^       -o PACKAGE, $option" "$work/man.txt" ||
        fail "the manual page does not describe $option"
done

version=$("$saverpack" --version)
[ "$version" = "saverpack 1.0" ] || fail "saverpack --version said: $version"

cp "$sample" "$work/Ocean Waves.scr"
cd "$work"
line=$("$saverpack" scr --name "Ocean Waves" -o "Ocean Waves Setup.exe" "Ocean Waves.scr")
echo "$line"
bytes=$(wc -c <"Ocean Waves.scr" | awk '{ n = $1; s = ""; while (n >= 1000) { s = sprintf(",%03d", n % 1000) s; n = int(n / 1000) } print n s }')
[ "$line" = "Wrote \"Ocean Waves Setup.exe\": installs \"Ocean Waves\" as Ocean Waves.scr, $bytes bytes" ] ||
    fail "the success line"
"$saverpack" inspect "Ocean Waves Setup.exe" >inspect.txt
cat inspect.txt
grep -qx "payload sha256: $(sha256sum "Ocean Waves.scr" | cut -d' ' -f1)" inspect.txt || fail "the payload"
# The package starts with the installer from the package, tag and offset
# aside (bytes 85-94, counted from 1).
installer=$root/usr/share/saverpack/installer.exe
cmp -n 84 "$installer" "Ocean Waves Setup.exe" || fail "the package's first bytes"
cmp -i 94 -n $(($(wc -c <"$installer") - 94)) "$installer" "Ocean Waves Setup.exe" || fail "the installer's bytes"
echo "the Debian package works"
