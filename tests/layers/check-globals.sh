#!/bin/sh
# Fails when a layer's library uses a mutable global (a variable in .bss, .data or their
# thread-local forms, not read-only data) that another layer's library defines: a layer's
# state is reached through its functions or through the run context, never directly.
# Usage: check-globals.sh NM AREA=LIBRARY...
# SHARED below names the globals that are a documented single service of their layer and
# may be read from other layers (CONTRIBUTING.md lists them); it is empty today.
set -u
nm=$1
shift
SHARED=""

# "name|area" for every mutable global a library defines.
defined() {
    for pair in "$@"; do
        area=${pair%%=*}
        lib=${pair#*=}
        "$nm" -f sysv --defined-only "$lib" 2>/dev/null |
            awk -F'|' -v area="$area" '
                { name = $1; cls = $3; sect = $7
                  gsub(/ /, "", name); gsub(/ /, "", cls); gsub(/[ \t]/, "", sect) }
                cls !~ /^[BDGSVu]$/ { next }
                sect ~ /^\.data\.rel\.ro/ { next }
                sect ~ /^\.(bss|data|sbss|sdata|tbss|tdata)(\.|$)/ || sect == "*COM*" { print name "|" area }'
    done | sort -u
}

# "name|area" for every symbol a library uses and does not define itself.
used() {
    for pair in "$@"; do
        area=${pair%%=*}
        lib=${pair#*=}
        "$nm" -u "$lib" 2>/dev/null | awk -v area="$area" 'NF >= 2 { print $NF "|" area }'
    done | sort -u
}

status=0
defs=$(defined "$@")
if [ -z "$defs" ]; then
    echo "no mutable globals found: is $nm the right nm, and are the libraries built?"
    exit 1
fi
found=$(used "$@" | awk -F'|' -v defs="$defs" -v shared=" $SHARED " '
    BEGIN { n = split(defs, d, "\n"); for (i = 1; i <= n; ++i) { split(d[i], f, "|"); owner[f[1]] = f[2] } }
    ($1 in owner) && owner[$1] != $2 && index(shared, " " $1 " ") == 0 {
        print $2 " uses " owner[$1] "'"'"'s global " $1 }' | sort -u)
if [ -n "$found" ]; then
    echo "$found"
    status=1
else
    echo "no layer uses another layer's mutable globals"
fi
exit $status
