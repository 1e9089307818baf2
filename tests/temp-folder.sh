#!/bin/sh
# The tests' own temporary folder (their TMPDIR): `setup DIR` makes it empty before the
# tests, `check DIR` after them fails naming whatever a test left there, then empties it.
set -u
mode=$1 dir=$2
case $mode in
setup)
    rm -rf "$dir" && mkdir -p "$dir" && chmod 0755 "$dir"
    ;;
check)
    left=$(ls -A "$dir" 2>/dev/null)
    if [ -n "$left" ]; then
        echo "tests left these in their temporary folder $dir:"
        ls -lA "$dir"
        rm -rf "$dir" && mkdir -p "$dir"
        exit 1
    fi
    ;;
*)
    echo "usage: $0 setup|check DIR" >&2
    exit 2
    ;;
esac
