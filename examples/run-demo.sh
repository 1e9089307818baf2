#!/bin/sh
# Runs the diagnostic on a fresh copy of the sample installation in examples/demo and
# shows what it produced. The repository itself is never written to.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
program=${VRLDIAG:-$top/build/vrldiag}
if [ ! -x "$program" ]; then
    echo "run-demo: $program is not built (run: make build)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vrldemo.XXXXXX")
cp -R "$here/demo/." "$work/"
# The software version is read from VRLKRN.DLL's time of day: 2:10 gives 2.10.
touch -d "$(date +%Y-%m-%d) 02:10:00" "$work/VRLKRN.DLL"
chmod +x "$work/NETCHK.SH" "$work/MODEMS.SH" "$work/drive_c/DOS/MEM.EXE"

status=0
(
    cd "$work"
    VRLDIAG_DRIVE_C="$work/drive_c" \
    VRLDIAG_IOPORTS="3F8=16550A,2F8=8250,2A8=16550A" \
    VRLDIAG_SPEAKER=off \
    VRLDIAG_SCREEN_DUMP="$work/screen.bin" \
    VRLDIAG_TRACE="$work/trace.txt" \
    "$program" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt"
) || status=$?

echo "=== VRLDIAG.TXT (exit code $status) ==="
tr -d '\r' <"$work/VRLDIAG.TXT"
echo
echo "=== files ==="
echo "installation copy: $work"
echo "report:            $work/VRLDIAG.TXT"
echo "screen image:      $work/screen.bin (4000 bytes, 80x25 cells)"
echo "trace:             $work/trace.txt ($(wc -l <"$work/trace.txt") events)"
if [ -f "$work/NETCHK.LOG" ]; then
    echo "add-on tool ran:   $(cat "$work/NETCHK.LOG")"
fi
if command -v ansilove >/dev/null 2>&1; then
    if ansilove -c 80 -t bin -o "$work/screen.png" "$work/screen.bin" >/dev/null 2>&1; then
        echo "screen as PNG:     $work/screen.png"
    fi
fi
exit "$status"
