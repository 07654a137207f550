#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence line "SPDX-License-Identifier: MIT" into every source file
# of the repository that lacks it, in that file's comment syntax: code, build
# files, scripts, the desktop entry, the manual page, the metainfo and the
# resource list. Data (JSON layouts, pictures, Debian's copyright and
# changelog templates, Markdown) is left alone. Running it again changes
# nothing; --check only lists the files without the line and fails if any.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
[[ ${1:-} == --check ]] && check=true

line='SPDX-License-Identifier: MIT'
missing=()

# Inserts $2 as line $3 (1 = first) of file $1.
insert() {
    local file=$1 text=$2 at=$3
    TEXT=$text awk -v at="$at" 'NR == at { print ENVIRON["TEXT"] } { print } END { if (NR < at) print ENVIRON["TEXT"] }' \
        "$file" >"$file.spdx"
    chmod --reference="$file" "$file.spdx"
    mv "$file.spdx" "$file"
}

while IFS= read -r file; do
    head -n 5 "$file" | grep -q "$line" && continue
    missing+=("$file")
    $check && continue
    case $file in
    *.cpp | *.h) insert "$file" "// $line" 1 ;;
    *.1) insert "$file" ".\\\" $line" 1 ;;
    *.xml.in | *.qrc) insert "$file" "<!-- $line -->" 2 ;;
    *)
        # Shell and Python scripts keep their "#!" line first.
        if head -n 1 "$file" | grep -q '^#!'; then
            insert "$file" "# $line" 2
        else
            insert "$file" "# $line" 1
        fi
        ;;
    esac
done < <(git ls-files -- '*.cpp' '*.h' 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' '*.sh' '*.py' \
    '*.desktop' '*.1' '*.xml.in' '*.qrc' 'tests/cups/capture-backend' '.ci/run')

if $check; then
    [[ ${#missing[@]} -eq 0 ]] || printf '%s\n' "${missing[@]}"
    [[ ${#missing[@]} -eq 0 ]]
else
    echo "licence line added to ${#missing[@]} file(s)"
fi
