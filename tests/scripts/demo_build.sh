#!/bin/sh
# The demo's build (`make demo`) configures without GoogleTest and Google Benchmark:
# the tests and benchmarks are off there, so their packages are not needed.
#   Usage: demo_build.sh SOURCE_DIR
set -eu
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vrlt-demobuild.XXXXXX")
trap 'rm -rf "$work"' EXIT
opts=$(sed -n '/^build-demo:/,/^$/p' "$src/Makefile" | grep -o '\-DVRLDIAG_[A-Z]*=[A-Z]*' | tr '\n' ' ')
case $opts in *VRLDIAG_TESTS=OFF*VRLDIAG_BENCH=OFF*) ;; *) echo "FAIL: build-demo options: $opts" >&2; exit 1 ;; esac
# shellcheck disable=SC2086
if ! cmake -S "$src" -B "$work/b" $opts -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "FAIL: the demo build needs a test or benchmark package" >&2
    exit 1
fi
echo "demo build: ok"
