#!/bin/sh
# Runs every benchmark with its baseline in the same process and prints the table of
# ratios each one reports (the lines that name a target). Run from the top of the tree
# after `make build` (what `make bench` does).
set -eu
build=${BUILD_DIR:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
for b in "$build"/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b" | sed 's/^bench_//')
  echo "== $name" >&2
  if ! "$b" --benchmark_color=false >"$out/$name.txt" 2>&1; then
    echo "   $name failed; its output:" >&2
    cat "$out/$name.txt" >&2
    status=1
  fi
done
echo
printf '%-16s %s\n' "benchmark" "ratio (target)"
printf '%-16s %s\n' "---------" "--------------"
for f in "$out"/*.txt; do
  name=$(basename "$f" .txt)
  # The lines that give a ratio, a target or the heap figure, without terminal colours.
  sed 's/\x1b\[[0-9;]*m//g' "$f" | grep -E 'target|heap|^ratio|MB/s$' | while IFS= read -r line; do
    printf '%-16s %s\n' "$name" "$line"
  done
done
exit $status
