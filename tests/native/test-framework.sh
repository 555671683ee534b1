#!/bin/sh
# The tests sit behind BUILD_TESTING: without them saverpack configures and
# builds on a host with no GoogleTest at all. With them, GoogleTest comes
# from the host's installed package where there is one, and from its
# sources otherwise.
# Usage: test-framework.sh SOURCE_DIR WORK_DIR
set -eu
source=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

# configure NAME [OPTION...]: a host tree of its own, its log kept.
configure() {
    tree=$work/$1
    shift
    cmake -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF "$@" >"$tree.log" 2>&1 ||
        { cat "$tree.log"; fail "configuring $(basename "$tree")"; }
}
# builds_gtest TREE: whether the tree builds a GoogleTest of its own.
builds_gtest() {
    cmake --build "$1" --target help >"$1.targets" 2>&1 || { cat "$1.targets"; fail "listing the targets of $1"; }
    grep -Eq '(^|[ .])gtest(_main)?$' "$1.targets"
}
# Neither an installed GoogleTest nor its sources can be found.
no_gtest="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DGTEST_SOURCE_DIR=$work/no-googletest"

# shellcheck disable=SC2086 # the options are words
configure no-tests -DBUILD_TESTING=OFF $no_gtest
cmake --build "$work/no-tests" --target saverpack -j 4 >>"$work/no-tests.log" 2>&1 ||
    { cat "$work/no-tests.log"; fail "building saverpack without the tests"; }
! builds_gtest "$work/no-tests" || fail "a build without the tests still builds GoogleTest"
"$work/no-tests/packager/saverpack" --version >/dev/null || fail "the saverpack built without the tests does not run"
echo "without the tests: saverpack builds with no GoogleTest anywhere"

# shellcheck disable=SC2086
configure from-sources -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
builds_gtest "$work/from-sources" || fail "without an installed GoogleTest, the tests do not build it from its sources"
echo "with no installed GoogleTest: built from /usr/src/googletest"

if [ -n "$(find /usr/lib /usr/local/lib -path '*/cmake/GTest/GTestConfig.cmake' 2>/dev/null)" ]; then
    configure installed
    ! builds_gtest "$work/installed" || fail "the installed GoogleTest is there, but the tests build their own"
    echo "with an installed GoogleTest: that one is used"
fi
