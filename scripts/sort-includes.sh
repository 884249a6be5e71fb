#!/usr/bin/env bash
# Sorts the blocks of #include lines in the project's C and C++ files by the
# rules of .clang-format, and changes nothing else: clang-format is given only
# the lines of each block. With no arguments it takes every tracked source
# file; otherwise the files named. --check lists the files it would change and
# exits with status 1 when there are any.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}

check=0
if [[ ${1:-} == --check ]]; then check=1; shift; fi
if (($# == 0)); then
    mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '^platform/.*/third_party/' || true)
else
    files=("$@")
fi

changed=0
for file in "${files[@]}"; do
    # One --lines=first:last per run of consecutive #include lines.
    ranges=$(awk '/^#include[ \t]/ { if (!start) start = NR; last = NR; next }
                  { if (start) print "--lines=" start ":" last; start = 0 }
                  END { if (start) print "--lines=" start ":" last }' "$file")
    [[ -z $ranges ]] && continue
    # A file whose blocks are each in order ("..." after <...>, each kind by
    # name) is left alone without running clang-format on it.
    awk '/^#include[ \t]/ { key = ($2 ~ /^</ ? "1" : "2") $2; if (inblock && key < prev) bad = 1; prev = key; inblock = 1; next }
         { inblock = 0 }
         END { exit bad ? 0 : 1 }' "$file" || continue
    # shellcheck disable=SC2086
    sorted=$("$format" --style=file --assume-filename="$file" $ranges < "$file")
    if [[ "$sorted" != "$(cat "$file")" ]]; then
        changed=$((changed + 1))
        if ((check)); then
            echo "$file"
        else
            printf '%s\n' "$sorted" > "$file"
        fi
    fi
done
if ((check)) && ((changed > 0)); then exit 1; fi
exit 0
