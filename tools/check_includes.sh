#!/bin/sh
# The include check: every `#include "folder/..."` under src/ names the file's own folder or
# one below it in the layer order, the data modules never include screen/, and the pairs
# listed under `forbidden` do not occur. Prints file:line and what is wrong for each include
# that breaks a rule, and fails when there is any.
#
# Usage: tools/check_includes.sh [source-dir [layer...]]
# The layers, lowest first, are CMake's TRAM_LAYERS (the test passes them); run by hand, they
# are read from CMakeLists.txt in the source directory.
set -eu

root=${1:-$(dirname "$0")/..}
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then
    layers="$*"
else
    layers=$(sed -n 's/^set(TRAM_LAYERS \(.*\))$/\1/p' "$root/CMakeLists.txt")
fi
if [ -z "$layers" ]; then
    echo "check_includes: no layer order (TRAM_LAYERS) found" >&2
    exit 2
fi

# The modules that hold or move the song's data: they know nothing of screens.
data_modules="mpu store time edit sysx workfile midi"

# Includes the layer order allows but that must not be. One line each: from-folder to-folder
# reason.
forbidden="workfile mpu reading and writing files talks to no interface
workfile midi reading and writing files talks to no interface"

# Includes that break a rule and are accepted for now, each a seam still to cut. One line
# each: file to-folder reason. They are listed as notices, not failures.
exceptions=""

cd "$root"
grep -rn --include='*.h' --include='*.cpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_0-9]*/' src |
    awk -v layers="$layers" -v data="$data_modules" -v forbidden="$forbidden" \
        -v exceptions="$exceptions" '
    # "a b the rest" -> table[a " " b] = "the rest"
    function load(text, table,    lines, count, i, words, reason) {
        count = split(text, lines, "\n")
        for (i = 1; i <= count; ++i) {
            if (lines[i] == "") continue
            split(lines[i], words, " ")
            reason = lines[i]
            sub(/^[^ ]+ [^ ]+ /, "", reason)
            table[words[1] " " words[2]] = reason
        }
    }
    BEGIN {
        count = split(layers, order, " ")
        for (i = 1; i <= count; ++i) rank[order[i]] = i
        split(data, modules, " ")
        for (i in modules) isData[modules[i]] = 1
        load(forbidden, banned)
        load(exceptions, excused)
        failed = 0
    }
    {
        # grep prints file:line:text
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        target = substr(rest, length(line) + 2)
        sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        to = target; sub(/\/.*/, "", to)
        from = file; sub(/^src\//, "", from); sub(/\/.*/, "", from)

        problem = ""
        if (!(from in rank))
            problem = "folder " from "/ is not in the layer order (" layers ")"
        else if (!(to in rank))
            problem = "includes \"" target "\", but " to "/ is not in the layer order (" layers ")"
        else if (isData[from] && to == "screen")
            problem = from "/ is a data module and includes \"" target "\" from screen/"
        else if ((from " " to) in banned)
            problem = from "/ includes \"" target "\": " banned[from " " to]
        else if (rank[to] > rank[from])
            problem = from "/ includes \"" target "\", but " to "/ is above " from "/"
        if (problem == "") next

        if ((file " " to) in excused) {
            print file ":" line ": accepted for now (" excused[file " " to] "): " problem
            next
        }
        print file ":" line ": " problem
        failed = 1
    }
    END {
        if (failed) print "include check failed; the layers, lowest first: " layers
        exit failed
    }'
