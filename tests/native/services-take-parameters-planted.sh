#!/bin/sh
# The services check catches what it is for: in a copy of system/, one
# service reads the run's mode, and the check must fail and name the line.
# Usage: services-take-parameters-planted.sh SOURCE_DIR WORK_DIR
set -eu
source=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cp -R "$source/system" "$work/system"
sh "$source/tests/native/services-take-parameters.sh" "$work" >"$work.log" 2>&1 ||
    { cat "$work.log"; fail "the copy fails the check before anything is planted"; }
printf '\nstatic bool plantedReader() {\n    return run.route.mode == RunMode::WriteStep;\n}\n' >>"$work/system/one_run.cpp"
if sh "$source/tests/native/services-take-parameters.sh" "$work" >"$work.log" 2>&1; then
    fail "a service that reads run.route passed the check"
fi
cat "$work.log"
grep -q "one_run.cpp:.*run.route.mode" "$work.log" || fail "the check failed without naming the planted line"
