#!/bin/sh
# Fails when a file under src/ includes a header of its own layer's peers or of a layer
# above it. Usage: check-includes.sh SRC_DIR LAYER... (the layers lowest first, as the
# top CMakeLists.txt lists them in VRL_AREAS).
set -u
src=$1
shift
order=" $* "
rank() {  # position of a layer in the order, or nothing when it is not a layer
    i=0
    for layer in $order; do
        [ "$layer" = "$1" ] && { echo "$i"; return; }
        i=$((i + 1))
    done
}

status=0
for dir in "$src"/*/; do
    area=$(basename "$dir")
    if [ -z "$(rank "$area")" ]; then
        echo "src/$area: a folder that is not in the layer order ($*)"
        status=1
    fi
done

# Prints one line for each include that goes up or sideways (no temporary files: the
# tests' temporary folder must stay empty).
violations() {
    for file in $(find "$src" -name '*.h' -o -name '*.cpp' | sort); do
        rel=${file#"$src"/}
        area=${rel%%/*}
        [ "$area" = "$rel" ] && continue  # a file directly in src/
        own=$(rank "$area")
        [ -z "$own" ] && continue
        # Every quoted include that names a folder: line number and folder.
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*/' "$file" |
            sed 's/^\([0-9]*\):[^"]*"\([^"/]*\)\/.*/\1 \2/' |
            while read -r line target; do
                [ "$target" = "$area" ] && continue
                theirs=$(rank "$target")
                if [ -z "$theirs" ]; then
                    echo "src/$rel:$line: includes $target/, which is not a layer"
                elif [ "$theirs" -ge "$own" ]; then
                    echo "src/$rel:$line: $area includes $target/, a layer above it"
                fi
            done
    done
}
found=$(violations)
if [ -n "$found" ]; then
    echo "$found"
    status=1
fi
[ $status -eq 0 ] && echo "includes follow the layers: $*"
exit $status
