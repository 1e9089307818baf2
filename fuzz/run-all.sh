#!/bin/sh
# Runs every libFuzzer harness of a fuzz build for a short while (what `make fuzz` does):
#   sh fuzz/run-all.sh BUILD_DIR SECONDS
# Each harness starts from its seed corpus fuzz/corpus/NAME (never written) and grows
# BUILD_DIR/corpus/NAME; crashes go to BUILD_DIR/artifacts/, logs to BUILD_DIR/logs/.
set -eu
build=${1:-build-fuzz}
seconds=${2:-20}
cd "$(dirname "$0")/.."
mkdir -p "$build/artifacts" "$build/logs"
status=0
found=0
for f in "$build"/fuzz_*; do
    [ -x "$f" ] || continue
    found=1
    name=${f##*/fuzz_}
    mkdir -p "$build/corpus/$name"
    log="$build/logs/$name.log"
    printf '%-16s ' "$name"
    if "$f" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        "$build/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
        line=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
        echo "${line:-$(tail -n 1 "$log")}"
    else
        echo "FAILED (see $log; the input is in $build/artifacts/)"
        status=1
    fi
done
if [ "$found" = 0 ]; then
    echo "run-all: no fuzz_* programs in $build (configure it with -DVRLDIAG_FUZZ=ON and clang)" >&2
    exit 1
fi
exit "$status"
