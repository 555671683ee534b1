#!/bin/sh
# The services take what they need as parameters: no file of system/ names
# the run's state (installer/'s RunState and its instance `run`) or what the
# routes are handed (RouteRun), by type, instance or header.
# Prints each line that does, and fails if there is any.
set -eu
root=$1
cd "$root"
found=$(grep -nE '\b(RunState|RouteRun)\b|\brun\.[A-Za-z]|run_state\.h|route_run\.h' system/*.h system/*.cpp || true)
if [ -n "$found" ]; then
    printf '%s\n' "$found" | sed 's/^/system\//; s/^system\/system\//system\//'
    echo "system/ reads the run's state: pass what it needs as parameters"
    exit 1
fi
