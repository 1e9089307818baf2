#!/bin/sh
# Regenerates the README's pictures from the programs' own screen images:
#   doc/progress.png   the progress window after a run of the demo installation
#   doc/error-box.png  the error box of a fatal error (a directory without option files)
#   doc/menu.png       the Manual menu after the first report
# Needs build/ (make build) and ansilove. Usage: sh doc/make-pictures.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
command -v ansilove >/dev/null 2>&1 || { echo "make-pictures: ansilove is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vrlpics.XXXXXX")
trap 'rm -rf "$work"' EXIT

demo() {  # a fresh copy of the demo installation in $work/$1
    mkdir -p "$work/$1"
    cp -R "$top/examples/demo/." "$work/$1/"
    chmod +x "$work/$1/NETCHK.SH" "$work/$1/MODEMS.SH" "$work/$1/drive_c/DOS/MEM.EXE"
}
render() {  # screen image -> PNG in doc/
    ansilove -c 80 -t bin -o "$top/doc/$2" "$1" >/dev/null
    echo "wrote doc/$2"
}

demo auto
(cd "$work/auto" && VRLDIAG_DRIVE_C="$work/auto/drive_c" VRLDIAG_IOPORTS=3F8=16550A,2F8=8250 \
    VRLDIAG_SPEAKER=off VRLDIAG_SCREEN_DUMP="$work/progress.bin" \
    "$top/build/vrldiag" </dev/null >/dev/null 2>&1) || true
render "$work/progress.bin" progress.png

mkdir -p "$work/empty" "$work/empty_c"
(cd "$work/empty" && VRLDIAG_DRIVE_C="$work/empty_c" VRLDIAG_SPEAKER=off \
    VRLDIAG_SCREEN_DUMP="$work/error.bin" "$top/build/vrldiag" </dev/null >/dev/null 2>&1) || true
render "$work/error.bin" error-box.png

demo manual
# Enter dismisses the completion message; the end of the piped keys reads as Esc.
(cd "$work/manual" && printf '\r' | VRLDIAG_DRIVE_C="$work/manual/drive_c" VRLDIAG_SPEAKER=off \
    VRLDIAG_SCREEN_DUMP="$work/menu.bin" "$top/build/vrldiag-manual" >/dev/null 2>&1) || true
render "$work/menu.bin" menu.png
