#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the rules of docs/style.md that a script can see, over the tracked
# files of the repository given as $1 (default: this checkout). Prints every
# breach and fails if there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
# The files are the tracked ones: outside a git checkout there is nothing to check.
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo 'not a git checkout: skipped'; exit 77; }

failures=0
breach() {
    echo "$1:"
    sed 's/^/    /'
    failures=$((failures + 1))
}

sources() { git ls-files -z -- '*.cpp' '*.h'; }

# One literal style; QStringLiteral only around a macro the build defines.
found=$(sources | xargs -0 grep -n 'QStringLiteral("' 2>/dev/null || true)
if [[ -n $found ]]; then
    breach 'QStringLiteral instead of u""_s' <<<"$found"
fi

# Includes by module path from the repository root.
found=$(sources | xargs -0 grep -nE '^\s*#\s*include\s+"[^"/]+"' 2>/dev/null | grep -v '\.moc"' || true)
if [[ -n $found ]]; then
    breach 'include without its module path' <<<"$found"
fi

# Every connection of a component goes through connectGuarded; plain connect
# only towards a Qt slot (&QSomething::slot), which cannot throw. The D-Bus
# signals of gvfsd's mount tracker are subscribed to on the bus, not between
# components: that slot only posts to the window's thread, which guards it.
found=$(git ls-files -z -- 'platform/*.cpp' 'platform/*.h' 'browse/*.cpp' 'browse/*.h' 'listing/*.cpp' \
    'listing/*.h' 'app/*.cpp' 'app/*.h' | xargs -0 grep -nE '(^|[^A-Za-z_])connect\(' 2>/dev/null \
    | grep -vE '^platform/Guard\.h:.*QObject::connect\(sender, signal, context,' \
    | grep -vE '^browse/DesktopShareWatch\.cpp:[0-9]+: .*bus\.connect\(\{\}, path, tracker, ' \
    | grep -vE 'connect\([^;]*, &Q[A-Za-z]+::[A-Za-z]+\);' || true)
if [[ -n $found ]]; then
    breach 'connect outside connectGuarded' <<<"$found"
fi

# A test suite's .cmake file is included without OPTIONAL.
found=$(grep -n 'include(.*OPTIONAL)' tests/CMakeLists.txt || true)
if [[ -n $found ]]; then
    breach 'include(... OPTIONAL) of a test file' <<<"$found"
fi

# One shebang for bash scripts (the CUPS backend is run by cupsd as sh).
found=$(git ls-files -z -- '*.sh' '.ci/run' | xargs -0 grep -LE '^#!/usr/bin/env bash$' 2>/dev/null || true)
if [[ -n $found ]]; then
    breach 'script without #!/usr/bin/env bash' <<<"$found"
fi
found=$(git ls-files -z -- '*.sh' '.ci/run' | xargs -0 grep -L '^set -euo pipefail$' 2>/dev/null || true)
if [[ -n $found ]]; then
    breach 'script without set -euo pipefail' <<<"$found"
fi
found=$(git ls-files -z -- '*.sh' | xargs -0 grep -n 'mktemp -d /[t]mp' 2>/dev/null || true)
if [[ -n $found ]]; then
    breach 'temporary folder outside ${TMPDIR:-/tmp}' <<<"$found"
fi

# The formatting of .clang-format. The code is written so that clang-format 14
# (Debian 12) and the later ones (19 on Debian 13, 21 on testing) agree on it.
formatMajor() { "$1" --version 2>/dev/null | sed -n 's/.*version \([0-9]\+\)\..*/\1/p'; }
format=""
for candidate in clang-format $(compgen -c clang-format- | sort -t- -k3 -n -u); do
    major=$(formatMajor "$candidate")
    if [[ -n $major ]] && ((major >= 14)); then
        format=$candidate
        break
    fi
done
if [[ -z $format ]]; then
    breach 'formatting not checked' <<<'no clang-format 14 or later (scripts/deps.sh installs one)'
elif ! found=$(sources | xargs -0 "$format" --dry-run --Werror 2>&1); then
    # Not through a pipe: breach would count in a subshell of its own.
    breach "not formatted by .clang-format ($format)" < <(grep 'error:' <<<"$found")
fi

exit $((failures > 0))
