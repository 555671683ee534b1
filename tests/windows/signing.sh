#!/bin/sh
# Signed packages for the end-to-end tests, made as a maker makes them, and
# the check of what the installer installed from one.
#   signing.sh prepare DIR RECORDER_EXE SAVERPACK_EXE
#     A throw-away certificate; the recorder signed as a screen saver; that
#     packed with saverpack.exe (under Wine); the package signed; both
#     signatures verified.
#   signing.sh verify DIR
#     The screen saver that the test installed from the signed package
#     (DIR/installed.scr) still verifies.
set -eu
mode=$1
dir=$2

verify() {
    osslsigncode verify -CAfile "$dir/cert.pem" -in "$1" >"$dir/verify.log" 2>&1 ||
        { cat "$dir/verify.log"; echo "signing: $1 does not verify" >&2; exit 1; }
}

case $mode in
prepare)
    recorder=$3
    saverpack=$4
    rm -rf "$dir"
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Screen Saver Test Maker" -days 2 \
        -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
    osslsigncode sign -certs "$dir/cert.pem" -key "$dir/key.pem" \
        -in "$recorder" -out "$dir/signed-saver.scr" >/dev/null
    verify "$dir/signed-saver.scr"
    # saverpack.exe finds installer.exe beside itself.
    wine "$saverpack" scr --name "Signed Saver" -o "$(printf 'Z:%s' "$dir/package.exe" | tr / '\\')" \
        "$(printf 'Z:%s' "$dir/signed-saver.scr" | tr / '\\')"
    osslsigncode sign -certs "$dir/cert.pem" -key "$dir/key.pem" \
        -in "$dir/package.exe" -out "$dir/signed-package.exe" >/dev/null
    verify "$dir/signed-package.exe"
    ;;
verify)
    verify "$dir/installed.scr"
    ;;
*)
    echo "usage: signing.sh prepare DIR RECORDER_EXE SAVERPACK_EXE | verify DIR" >&2
    exit 2
    ;;
esac
