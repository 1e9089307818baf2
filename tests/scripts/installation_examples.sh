#!/bin/sh
# The example installations of doc/installation.md are complete: each file of an example
# stands in the doc as a line `PATH` followed by a fenced block, each example's command
# as a line "Run it:" followed by a fenced block. The examples are written out, each
# command runs (speaker off, the example's own folder as drive C:), and every report must
# be free of the marks of something missing.
#   Usage: installation_examples.sh SOURCE_DIR VRLDIAG_PROGRAM   (KEEP=1 keeps the tree)
set -eu
src=$1 program=$2
doc="$src/doc/installation.md"
work=$(mktemp -d "${TMPDIR:-/tmp}/vrlt-instdoc.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The reference names every option and file name the sections and start-up spell out
# (less a label that only a fatal message carries).
for name in $(cat "$src"/src/sections/*.cpp "$src"/src/driver/startup.cpp "$src"/src/driver/run.cpp |
        grep -o '"[A-Za-z0-9$]*\(\.[A-Za-z]\{3\}\)\{0,1\}"' | tr -d '"' |
        grep -E '^[A-Z][A-Z0-9$]{1,7}(\.[A-Z]{3})?$' | sort -u); do
    case $name in VRLSLISP.SCR) continue ;; esac
    grep -qF -- "$name" "$doc" || fail "installation.md does not name $name"
done

# Writes the files into $work/tree and each command into $work/run.N.
mkdir "$work/tree"
awk -v tree="$work/tree" -v runs="$work/run" '
    function bad(msg) { print "installation.md line " NR ": " msg > "/dev/stderr"; failed = 1; exit 1 }
    inblock && /^```/ { inblock = 0; close(out); next }
    inblock { print > out; next }
    /^```/ && want != "" {
        inblock = 1; out = want; want = ""
        if (out != "RUN" && system("test ! -e \"" out "\"") != 0) bad("a second block for " path)
        if (out == "RUN") out = runs "." (++nruns)
        next
    }
    want != "" { bad("no fenced block after " path) }
    /^`[^` ]+`$/ {
        path = substr($0, 2, length($0) - 2)
        if (path ~ /^\// || path ~ /(^|\/)\.\.(\/|$)/) bad("path outside the examples: " path)
        dir = path; sub(/\/[^\/]*$/, "", dir)
        if (dir != path) system("mkdir -p \"" tree "/" dir "\"")
        want = tree "/" path
        next
    }
    /^Run it:$/ { want = "RUN"; path = "Run it" }
    END { if (!failed && inblock) bad("a block runs to the end of the file"); if (!failed && nruns == 0) bad("no example commands") }
' "$doc" || fail "cannot extract the examples"

# A script file stands in for a program: it gets its x bit, as on a real system.
find "$work/tree" -type f | while read -r f; do
    if [ "$(head -c 2 "$f")" = "#!" ]; then chmod +x "$f"; fi
done

bindir=$(cd "$(dirname "$program")" && pwd)
n=0
for cmd in "$work"/run.*; do
    n=$((n + 1))
    grep -q 'VRLDIAG_DRIVE_C=' "$cmd" || fail "example command $n does not map drive C: to its own folder"
    if grep -qi 'VRLDIAG_IOPORTS=hardware' "$cmd"; then fail "example command $n touches the real ports"; fi
    example=$(sed -n 's/^cd \([^/ ]*\).*/\1/p' "$cmd" | head -n 1)
    [ -n "$example" ] && [ -d "$work/tree/$example" ] || fail "example command $n does not start with cd EXAMPLE/..."
    status=0
    (cd "$work/tree" && PATH="$bindir:$PATH" VRLDIAG_SPEAKER=off sh -e "$cmd") </dev/null \
        >"$work/out.$n" 2>"$work/err.$n" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/out.$n" "$work/err.$n" >&2; fail "example $example: exit code $status"; }
    [ ! -s "$work/err.$n" ] || { cat "$work/err.$n" >&2; fail "example $example: messages on standard error"; }
    reports=$(find "$work/tree/$example" -name VRLDIAG.TXT)
    [ "$(echo "$reports" | grep -c .)" -eq 1 ] || fail "example $example: not one VRLDIAG.TXT but: $reports"
    if grep -n -e '<Unknown>' -e 'cannot be found' -e 'not found' -e '(null)' -e 'not detected on system' \
        -e 'Could not log MEM output' -e 'does not exist!' -e 'not valid' "$reports" >"$work/bad"; then
        cat "$work/bad" >&2
        fail "example $example: its report shows something missing"
    fi
    echo "example $example: $(grep -c . "$reports") report lines, complete"
done
echo "installation examples: $n ran"
