#!/bin/sh
# The Debian packages the project needs, in one place, and the step that installs the
# missing ones. `make demo`, `make check`, `make fuzz` and .ci/run call it.
#
#   tools/packages.sh demo|check|fuzz ...   install what those lists miss
#   tools/packages.sh --list demo|check|fuzz ...   print the packages of those lists
#   tools/packages.sh --packages PKG ...    install what of these packages is missing
#
# As root it runs apt-get itself; otherwise through sudo when sudo may be used here
# (without a password, or with a terminal to ask for one). Without either it prints the
# one apt-get line to run and exits 1.
set -eu

# Building and running the demo (examples/run-demo.sh) only.
demo_packages="cmake ninja-build g++ make libpulse-dev"
# Everything `make check` builds and runs: the tests, their fixtures, the benchmarks.
check_packages="$demo_packages libgtest-dev libbenchmark-dev libvterm-dev pkg-config
  dosbox nasm ansilove tmux attr util-linux groff-base pulseaudio pulseaudio-utils"
# The libFuzzer harnesses (clang ships libFuzzer).
fuzz_packages="cmake ninja-build make clang"

me=packages.sh

list_of() {
    case $1 in
        demo) echo "$demo_packages" ;;
        check) echo "$check_packages" ;;
        fuzz) echo "$fuzz_packages" ;;
        *) echo "$me: unknown package list \"$1\" (demo, check or fuzz)" >&2; exit 2 ;;
    esac
}

mode=install
case ${1:-} in
    --list) mode=list; shift ;;
    --packages) mode=packages; shift ;;
    "") echo "usage: $me [--list] demo|check|fuzz ... | --packages PKG ..." >&2; exit 2 ;;
esac

wanted=""
if [ "$mode" = packages ]; then
    wanted="$*"
else
    for l in "$@"; do wanted="$wanted $(list_of "$l")"; done
fi
# One name per line, each once, in the order given.
wanted=$(printf '%s\n' $wanted | awk 'NF && !seen[$0]++')

if [ "$mode" = list ]; then
    printf '%s\n' "$wanted"
    exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "$me: not a Debian system; make sure these are installed:" $wanted >&2
    exit 0
fi

missing=""
for p in $wanted; do
    case $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true) in
        *" ok installed") ;;
        *) missing="$missing $p" ;;
    esac
done
missing=${missing# }
[ -z "$missing" ] && exit 0

line="apt-get install -y $missing"
if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
    run="sudo"
else
    echo "$me: these Debian packages are missing: $missing" >&2
    echo "$me: installing them needs root (or sudo), which this user does not have; run as root:" >&2
    echo "    $line" >&2
    exit 1
fi

echo "$me: installing the missing Debian packages: $missing"
# Several builds may install at once: wait for the package lock rather than fail.
lock="-o DPkg::Lock::Timeout=600"
$run env DEBIAN_FRONTEND=noninteractive apt-get $lock update -qq
# shellcheck disable=SC2086
$run env DEBIAN_FRONTEND=noninteractive apt-get $lock install -y -qq $missing
