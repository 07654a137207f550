#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of a build folder with cpack, unpacks it into a
# scratch root and checks it as a desktop would meet it: the control fields,
# where each file lands, the desktop entry and the AppStream data, then starts
# the installed program on a virtual X display until its window is shown.
# Debian's own checker, lintian, must find no error and no warning.
#
#   test_package.sh BUILD-FOLDER
#
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

build=$(cd "$1" && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli xvfb-run xauth xwininfo file lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvale-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# cpack installs what the build made (building what is out of date first);
# its work folder goes to the scratch folder, not into the build.
if ! (cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1); then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$scratch"/out/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
    echo "FAIL: expected one package, found: ${debs[*]}"
    exit 1
fi
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == norvale ]] || fail "package name: $(field Package)"
[[ $(basename "$deb") == norvale_*_"$(dpkg --print-architecture)".deb ]] || fail "file name: $(basename "$deb")"
[[ $(field Maintainer) == *'<'*@*'>' ]] || fail "maintainer without an address: $(field Maintainer)"
[[ -n $(field Description) ]] || fail "no description"

# The run-time packages, without versions: the libraries the program links
# (from dpkg-shlibdeps, which names them as this release does: libqt6core6t64
# on Debian 13, and qpdf's library by its release's soname), the fonts that stand in for the layout's faces and libcups,
# under the names of both releases. The sanitizers' run-time libraries come
# with a sanitized build only.
expected="fonts-dejavu-core fonts-liberation libc6 libcups2t64|libcups2 libfontconfig1 libgcc-s1 libqpdf libqt6core6"
expected+=" libqt6dbus6 libqt6gui6"
expected+=" libqt6printsupport6 libqt6widgets6 libstdc++6 libxcb1"
depends=$(field Depends | tr ',' '\n' | sed 's/([^)]*)//g; s/[[:space:]]//g' | grep -v '^$' |
    grep -Ev '^lib(asan|ubsan)[0-9]+$' | sed '/|/!s/t64$//; s/^libqpdf[0-9]*$/libqpdf/' | sort | tr '\n' ' ')
[[ "$depends" == "$expected " ]] || fail "Depends: $(field Depends)"
[[ $(field Recommends) == "qt6-translations-l10n, qt6-wayland" ]] || fail "Recommends: $(field Recommends)"
[[ $(field Homepage) == https://* ]] || fail "Homepage: $(field Homepage)"

root=$scratch/root
dpkg -x "$deb" "$root"

[[ -x $root/usr/bin/norvale ]] || fail "no program in usr/bin"
# The save dialog's helper, where the program looks for it from its own folder.
[[ -x $root/usr/libexec/norvale/norvale-save-dialog ]] || fail "no save dialog helper in usr/libexec/norvale"
for size in 16 22 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/norvale.png
    if [[ ! -f $icon ]]; then
        fail "no ${size}x${size} icon"
    elif ! file "$icon" | grep -q "PNG image data, $size x $size,"; then
        fail "icon of the wrong kind: $(file "$icon")"
    fi
done
unexpected=$(cd "$root" && find . -type f | sort | grep -Ev \
    '^\./usr/(bin/norvale|libexec/norvale/norvale-save-dialog|lib/norvale/modules/pdfcompaction\.so|share/applications/norvale\.desktop|share/metainfo/[a-z.]+\.metainfo\.xml|share/man/(fr/)?man1/norvale\.1\.gz|share/icons/hicolor/[0-9]+x[0-9]+/apps/norvale\.png|share/doc/norvale/(copyright|changelog\.gz))$' || true)
[[ -z $unexpected ]] || fail "unexpected files: $unexpected"

copyright=$root/usr/share/doc/norvale/copyright
if [[ ! -f $copyright ]]; then
    fail "no copyright file"
else
    grep -qx 'Copyright: [0-9-]* *The Norvale developers' "$copyright" || fail "copyright file without the copyright holder"
    grep -qx 'License: Expat' "$copyright" || fail "copyright file without the MIT (Expat) licence"
fi
changelog=$root/usr/share/doc/norvale/changelog.gz
if [[ ! -f $changelog ]]; then
    fail "no changelog"
else
    [[ $(zcat "$changelog" | head -1) == "norvale ($(field Version)) "* ]] ||
        fail "changelog does not start with this version: $(zcat "$changelog" | head -1)"
fi

# Informational tags (hardening hints and the like) are not failures.
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1; then
    fail "lintian: $(grep -E '^[EW]: ' "$scratch/lintian.log" || cat "$scratch/lintian.log")"
fi

desktop=$root/usr/share/applications/norvale.desktop
if [[ ! -f $desktop ]]; then
    fail "no desktop entry"
else
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
    grep -qx 'Exec=norvale' "$desktop" || fail "desktop entry does not start norvale"
    grep -qx 'Icon=norvale' "$desktop" || fail "desktop entry does not name the icon"
fi

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [[ ${#metainfo[@]} -ne 1 || ! -f ${metainfo[0]} ]]; then
    fail "expected one metainfo file"
else
    appstreamcli validate --no-net "${metainfo[0]}" || fail "metainfo does not validate"
    grep -q '<launchable type="desktop-id">norvale.desktop</launchable>' "${metainfo[0]}" ||
        fail "metainfo does not name the desktop entry"
    # AppStream 1.0 (Debian 13) asks for both; 0.16 (Debian 12) does not check them.
    grep -q '<url type="homepage">https://' "${metainfo[0]}" || fail "metainfo without a homepage"
    grep -q '<developer id=' "${metainfo[0]}" || fail "metainfo without a developer"
    # This version, on the day that the package's changelog gives it.
    changed=$(zcat "$changelog" 2>/dev/null | sed -n 's/^ -- .*>  //p' | head -1 || true)
    release="<release version=\"$(field Version)\" date=\"$(date -u -d "$changed" +%F)\">"
    grep -qF "$release" "${metainfo[0]}" || fail "metainfo without the release $release"
    # The tree as a whole: metainfo file named after its id, desktop entry and icon found.
    appstreamcli validate-tree --no-net "$root" || fail "installed tree does not validate"
fi

# In English, and in French for the program's own users.
for manual in "$root"/usr/share/man/man1/norvale.1.gz "$root"/usr/share/man/fr/man1/norvale.1.gz; do
    if [[ ! -f $manual ]]; then
        fail "no manual page ${manual#"$root"}"
    elif command -v man >/dev/null; then
        warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>&1 >/dev/null) ||
            fail "manual page ${manual#"$root"} does not format"
        [[ -z $warnings ]] || fail "manual page ${manual#"$root"} warnings: $warnings"
    fi
done
zgrep -q '^\.SH NOM$' "$root"/usr/share/man/fr/man1/norvale.1.gz 2>/dev/null ||
    fail "the French manual page is not in French"

# The installed program, started from an empty folder with an empty home,
# the way a desktop launches it: its window must come up. Afterwards neither
# folder may hold anything of the program's.
mkdir "$scratch/empty" "$scratch/home"
mkdir -m 700 "$scratch/runtime"
cat >"$scratch/run.sh" <<'EOF'
#!/bin/bash
program=$1
"$program" &
pid=$!
for ((i = 0; i < 600; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "the program ended with status $? before showing its window"
        exit 1
    fi
    if info=$(xwininfo -name Norvale 2>/dev/null) && grep -q 'Map State: IsViewable' <<<"$info"; then
        echo "$info"
        kill "$pid"
        wait "$pid" 2>/dev/null
        exit 0
    fi
    sleep 0.05
done
echo "no window named Norvale after 30 s"
kill "$pid"
exit 1
EOF
if window=$(cd "$scratch/empty" && env -i PATH="$PATH" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 \
        ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24' \
        bash "$scratch/run.sh" "$root/usr/bin/norvale" 2>"$scratch/run.err"); then
    size=$(sed -n 's/^ *Width: \([0-9]*\)$/\1/p; s/^ *Height: \([0-9]*\)$/\1/p' <<<"$window" | tr '\n' x)
    [[ $size == 632x453x ]] || fail "window of size ${size%x}, not 632x453"
else
    fail "installed program: $window $(cat "$scratch/run.err")"
fi
left=$(find "$scratch/empty" -mindepth 1)
[[ -z $left ]] || fail "files left in the start folder: $left"
# fontconfig may cache the system's fonts there; that is not the program's.
left=$(find "$scratch/home" -mindepth 1 | grep -Ev "^$scratch/home/\.cache(/fontconfig(/.*)?)?$" || true)
[[ -z $left ]] || fail "files left in the home folder: $left"

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package $(basename "$deb") checked"
