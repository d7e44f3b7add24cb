#!/usr/bin/env bash
# Installs into a temporary prefix and validates the desktop entry, the AppStream metainfo and
# the manual page.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/vostrane"
test -f "$prefix/share/icons/hicolor/scalable/apps/vostrane.svg"
test -f "$prefix/share/icons/hicolor/256x256/apps/vostrane.png"
# groff's warnings go to standard error: any of them fails the check.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 \
    -l "$prefix/share/man/man1/vostrane.1" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || { echo "$warnings" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/vostrane.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.vostrane.Vostrane.metainfo.xml"
