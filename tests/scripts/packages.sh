#!/bin/sh
# The package lists of tools/packages.sh: the demo list needs nothing of the tests, the
# benchmarks, DOSBox or fuzzing, the check list holds all of it, and a user without root
# or sudo is told the one apt-get line to run instead of a half-done install.
#   Usage: packages.sh SOURCE_DIR
set -eu
src=$1
script="$src/tools/packages.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vrlt-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

demo=$(sh "$script" --list demo)
check=$(sh "$script" --list check)
[ -n "$demo" ] || fail "empty demo list"
for p in $demo; do
    case $p in libgtest*|libbenchmark*|libvterm*|dosbox|nasm|clang*|valgrind) fail "demo list holds $p" ;; esac
    echo "$check" | grep -qx "$p" || fail "check list lacks the demo package $p"
done
for p in cmake g++ libgtest-dev dosbox groff-base; do
    echo "$check" | grep -qx "$p" || fail "check list lacks $p"
done
echo "$(sh "$script" --list fuzz)" | grep -qx clang || fail "fuzz list lacks clang"
if sh "$script" --list nonsense >/dev/null 2>&1; then fail "an unknown list was accepted"; fi

# make demo, make check, make fuzz and CI install through the script, each its own list
# first; no other file names packages to install.
for target in demo check fuzz; do
    first=$(sed -n "/^$target:/{n;p;}" "$src/Makefile")
    [ "$first" = "	sh tools/packages.sh $target" ] || fail "make $target does not begin with its package list: $first"
done
grep -q '^sh tools/packages.sh check$' "$src/.ci/run" || fail ".ci/run does not use the check list"
if grep -n 'apt-get' "$src/.ci/run" "$src/Makefile"; then fail "a second package list"; fi

# The README's table of the lists says what the script holds.
readme_row() { sed -n "s/^| $1 | \(the demo list and \)\{0,1\}\`\([^\`]*\)\` | .*/\2/p" "$src/README.md"; }
sorted() { printf '%s\n' $* | LC_ALL=C sort -u; }
[ "$(sorted $(readme_row demo))" = "$(sorted $demo)" ] || fail "README's demo row is not the demo list"
[ "$(sorted $demo $(readme_row check))" = "$(sorted $check)" ] || fail "README's check row is not the check list"
[ "$(sorted $(readme_row fuzz))" = "$(sorted $(sh "$script" --list fuzz))" ] || fail "README's fuzz row is not the fuzz list"

# Nothing missing: silent success, for anyone.
sh "$script" --packages dpkg >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "an installed package"; }
[ ! -s "$work/out" ] || { cat "$work/out" >&2; fail "output when nothing is missing"; }

# Without root or sudo: the apt-get line and a clear stop. As root, run it as nobody; the
# script comes on standard input, so nobody needs no way into the source tree.
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null 2>&1 || fail "setpriv (util-linux) is needed to run as nobody"
    as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    echo "this user may sudo without a password: the no-root path cannot be tried"
    exit 77
else
    as_nobody=""
fi
status=0
(cd / && $as_nobody sh -s -- --packages dpkg vrldiag-no-such-package <"$script") </dev/null \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/out" "$work/err" >&2; fail "exit status $status without root, not 1"; }
grep -qx '    apt-get install -y vrldiag-no-such-package' "$work/err" ||
    { cat "$work/err" >&2; fail "no apt-get line to run"; }
grep -q 'needs root' "$work/err" || { cat "$work/err" >&2; fail "no reason given"; }
grep -q 'installing' "$work/out" && fail "claims to install without root"
echo "packages: ok"
