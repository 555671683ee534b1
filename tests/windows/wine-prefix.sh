#!/bin/sh
# Makes the tests' own Wine prefix once and keeps one wineserver alive for
# the whole run ("setup"), or ends it ("cleanup").
set -eu
action=$1
export WINEPREFIX=$2
case $action in
setup)
    mkdir -p "$WINEPREFIX"
    # Wine's helpers keep inherited pipes open: give them none of ours. The
    # server is started first so that wineboot and every test use it; it
    # refuses to start when one is already running, which is fine.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # Makes the prefix when it is new, and starts its services now, away
    # from the test runner's pipes.
    wineboot -i </dev/null >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; exit 1; }
    # Windows not managed by a window manager: the virtual display has none,
    # and Wine otherwise waits two seconds for one each time a window closes.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$WINEPREFIX.log" 2>&1
    # Drive S: is the tests' scratch folder under a drive letter of its own,
    # as SUBST makes one.
    mkdir -p "$(dirname "$WINEPREFIX")/test-work"
    ln -sfn "$(dirname "$WINEPREFIX")/test-work" "$WINEPREFIX/dosdevices/s:"
    ;;
cleanup)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
