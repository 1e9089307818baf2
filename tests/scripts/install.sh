#!/bin/sh
# `make install` into a DESTDIR puts exactly the programs, their manual pages and the
# installation reference there (for the default and for another PREFIX), every page
# passes groff's warnings, `man` finds each program's page, and `make uninstall` removes
# exactly those files.   Usage: install.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vrlt-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected="bin/vrlansi
bin/vrldiag
bin/vrldiag-manual
share/doc/vrldiag/installation.md
share/man/man1/vrlansi.1
share/man/man1/vrldiag-manual.1
share/man/man1/vrldiag.1"

for prefix in "" /opt/vrl; do
    dest="$work/dest$(echo "$prefix" | tr / _)"
    mkdir -p "$dest"
    root="$dest${prefix:-/usr/local}"
    make -s -C "$src" install INSTALL_FROM="$build" DESTDIR="$dest" ${prefix:+PREFIX="$prefix"} >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "make install (PREFIX=${prefix:-default})"; }
    [ -d "$root" ] || fail "nothing under ${prefix:-/usr/local} in DESTDIR"
    got=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
    [ "$got" = "$expected" ] || fail "installed files (PREFIX=${prefix:-default}):
$got"
    for p in vrldiag vrldiag-manual vrlansi; do
        [ -x "$root/bin/$p" ] || fail "bin/$p is not executable"
    done
    # The installed program is the one built: vrlansi without arguments shows its usage.
    if "$root/bin/vrlansi" >/dev/null 2>"$work/usage"; then fail "vrlansi without arguments exited 0"; fi
    grep -q 'vrlansi INPUT' "$work/usage" || fail "installed vrlansi is not vrlansi"

    # Every page renders without a single groff warning; .so pages from the man tree's top.
    for page in vrldiag vrldiag-manual vrlansi; do
        (cd "$root/share/man" && groff -man -ww -z "man1/$page.1") >"$work/warn" 2>&1
        [ ! -s "$work/warn" ] || { cat "$work/warn" >&2; fail "groff warnings in $page.1"; }
        (cd "$root/share/man" && groff -man -Tutf8 "man1/$page.1") 2>/dev/null | grep -q "$page" ||
            fail "$page.1 does not name $page"
        if command -v man >/dev/null 2>&1; then
            MANPATH="$root/share/man" man -w "$page" >/dev/null 2>&1 || fail "man does not find $page"
        fi
    done

    # Uninstall removes exactly what was installed: a file of someone else's stays.
    echo keep >"$root/bin/other-program"
    make -s -C "$src" uninstall DESTDIR="$dest" ${prefix:+PREFIX="$prefix"} >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "make uninstall"; }
    left=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||')
    [ "$left" = "bin/other-program" ] || fail "after uninstall (PREFIX=${prefix:-default}): ${left:-nothing}"
    [ ! -e "$root/share/doc/vrldiag" ] || fail "uninstall left share/doc/vrldiag"
done

# The manual page describes every setting the program's own usage lists.
names=$("$build/vrldiag" --help | grep -o 'VRLDIAG_[A-Z_]*' | sort -u)
[ -n "$names" ] || fail "vrldiag --help names no setting"
for name in $names; do
    grep -q "$name" "$src/doc/vrldiag.1" || fail "vrldiag.1 does not describe $name"
done
echo "install: ok"
