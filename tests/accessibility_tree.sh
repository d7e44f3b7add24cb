#!/usr/bin/env bash
# The real window's accessibility tree as screen readers read it: the program runs on an X server
# and a session bus of its own, with the at-spi bus, and an at-spi client checks the tree.
# Exits 77 (skipped) where the machine lacks what that takes.
set -euo pipefail
executable=$1
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=tests/desktop_needs.sh
source "$here/desktop_needs.sh"
NeedTools xvfb-run dbus-run-session
NeedAtSpi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM AT_SPI_BUS_ADDRESS
# Qt joins the at-spi bus once a screen reader runs; here it joins from the start.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
    /usr/bin/python3 "$here/accessibility_tree.py" "$executable"
