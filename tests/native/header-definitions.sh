#!/bin/sh
# A header's functions are defined in that header's folder, so that the
# link graph has the shape of the include graph: no declaration in a lower
# folder whose definition lies above it. For each function that a header
# declares at file scope (a statement at the start of a line ending in ";",
# not a definition), some source or header of the same folder must define
# it (the same name at the start of a line, followed by a body). Prints each
# declaration that breaks this, and fails if there is any.
set -eu
root=$1
cd "$root"

# Today's exceptions, to go when their headers move to the folder that
# defines them. Each line: header, then the folder its functions are
# defined in.
known_exceptions='
'

# declared FILE: the names of the functions FILE declares at file scope.
declared() {
    awk '
    # A statement begins at column 0 with a type or a name; keywords that
    # begin something other than a function declaration are skipped.
    function starts(line) {
        return line ~ /^[A-Za-z_]/ && line !~ /^(namespace|using|typedef|struct|class|enum|union|template|extern|inline|static|constexpr|return|if|for|while|switch|case|default|public|private|protected|#)[^A-Za-z0-9_]/
    }
    pending == "" && starts($0) { pending = $0 }
    pending != "" && pending != $0 { pending = pending " " $0 }
    pending != "" {
        if (pending ~ /[{=]/ && index(pending, "{") > 0 && (index(pending, ";") == 0 || index(pending, "{") < index(pending, ";"))) { pending = ""; next }
        if (index(pending, ";") > 0) {
            text = pending
            pending = ""
            # The name is the identifier before the first "(".
            if (match(text, /[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/) == 0) next
            name = substr(text, RSTART, RLENGTH)
            sub(/[ \t]*\($/, "", name)
            if (name != "operator" && name !~ /^(decltype|alignas|sizeof)$/) print name
        }
    }' "$1" | sort -u
}

# defines FOLDER NAME: whether some file of FOLDER defines NAME: the name
# (qualified or not) on a line that starts at column 0, its statement
# reaching "{" before any ";".
defines() {
    for file in "$1"/*.cpp "$1"/*.h; do
        [ -f "$file" ] || continue
        awk -v name="$2" '
        pending == "" && $0 ~ /^[A-Za-z_]/ && $0 ~ ("(^|[^A-Za-z0-9_])" name "[ \t]*\\(") { pending = $0 }
        pending != "" && pending != $0 { pending = pending " " $0 }
        pending != "" {
            b = index(pending, "{"); s = index(pending, ";")
            if (b > 0 && (s == 0 || b < s)) { found = 1; exit }
            if (s > 0) pending = ""
        }
        END { exit found ? 0 : 1 }' "$file" && return 0
    done
    return 1
}

report="${TMPDIR:-/tmp}/header-definitions.$$"
trap 'rm -f "$report"' EXIT
for folder in core system ui steps screensaver module installer packager; do
    for header in "$folder"/*.h; do
        [ -f "$header" ] || continue
        exception=$(printf '%s\n' "$known_exceptions" | awk -v h="$header" '$1 == h { print $2 }')
        for name in $(declared "$header"); do
            defines "$folder" "$name" && continue
            if [ -n "$exception" ] && defines "$exception" "$name"; then
                continue
            fi
            where=
            for other in core system ui steps screensaver module installer packager; do
                [ "$other" = "$folder" ] && continue
                defines "$other" "$name" && where="${where:+$where, }in $other/"
            done
            echo "$header: declares $name, defined ${where:-nowhere in the program's folders}"
        done
    done
done >"$report"
# The loops run in subshells, so what they found comes back through a file.
if [ -s "$report" ]; then
    cat "$report"
    exit 1
fi
