#!/usr/bin/env bash
# Installs into a temporary prefix and validates the desktop entry and the AppStream metainfo.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/vostrane"
test -f "$prefix/share/icons/hicolor/scalable/apps/vostrane.svg"
test -f "$prefix/share/icons/hicolor/256x256/apps/vostrane.png"
desktop-file-validate "$prefix/share/applications/vostrane.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.vostrane.Vostrane.metainfo.xml"
