#!/bin/sh
# The folders are layers: a source includes only from its own folder and the
# layers below it, always from the one include root, never with "../".
# Prints each include that breaks this, and fails if there is any.
set -eu
root=$1
cd "$root"

allowed() {
    case $1 in
    core) echo "core" ;;
    system) echo "system core" ;;
    ui) echo "ui system core" ;; # what a person sees stands on the services
    steps) echo "steps system ui core" ;;
    screensaver | module) echo "$1 steps system ui core" ;;
    installer) echo "installer screensaver module steps system ui core" ;;
    packager) echo "packager core" ;;
    esac
}

report="${TMPDIR:-/tmp}/include-layers.$$"
trap 'rm -f "$report"' EXIT
for folder in core system ui steps screensaver module installer packager; do
    for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*.rc; do
        [ -f "$file" ] || continue
        # Project includes are the quoted ones; <...> are the system's.
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | while IFS= read -r line; do
            included=$(printf '%s\n' "$line" | sed 's/^[^"]*"\([^"]*\)".*/\1/')
            layer=${included%%/*}
            ok=no
            case $included in
            ../* | */../*) ;;
            */*)
                for permitted in $(allowed "$folder"); do
                    [ "$layer" = "$permitted" ] && ok=yes
                done ;;
            *.ico | *.manifest) ok=yes ;; # a resource script names its own files
            esac
            if [ $ok = no ]; then
                echo "$file:${line%%:*}: includes \"$included\""
            fi
        done
    done
done >"$report"
# The loops run in subshells, so what they found comes back through a file.
if [ -s "$report" ]; then
    cat "$report"
    exit 1
fi
