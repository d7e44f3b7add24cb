#!/usr/bin/env bash
# The real program on a desktop of its own: an X server, a window manager (openbox) and a session
# bus with the at-spi bus; desktop_window.py checks the picker's French under three locales, the
# window's minimum size, the titles of its boxes and the task bar's last word when it is closed
# during a scan. Exits 77 (skipped) where the machine lacks what that takes.
set -euo pipefail
executable=$1
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=tests/desktop_needs.sh
source "$here/desktop_needs.sh"
NeedTools xvfb-run dbus-run-session xdotool openbox
NeedAtSpi
[[ -r /usr/share/dict/french && -r /usr/share/dict/american-english ]] ||
    Skip "the word lists (wfrench, wamerican) are not installed"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_RUNTIME_DIR=$root/runtime
mkdir -p "$HOME/Photos 2024/Été" "$HOME/Grand" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '\x89PNG\r\n\x1a\n' >"$HOME/Photos 2024/photo.png"
printf 'quelques mots\n' >"$HOME/Photos 2024/notes.txt"
# Long to read: the scan still runs when the window closes.
truncate -s 8G "$HOME/Grand/grand.raw"
# Where Qt's own dialog recorded its last folder: the picker opens there, with a file of each
# kind to show.
printf '[FileDialog]\nlastVisited=file://%s\n' "${HOME// /%20}/Photos%202024" \
    >"$XDG_CONFIG_HOME/QtProject.conf"
unset QT_QPA_PLATFORM AT_SPI_BUS_ADDRESS
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -noreset -fbdir $root" bash -c '
    openbox &
    sleep 1
    /usr/bin/python3 "$0" "$1"' "$here/desktop_window.py" "$executable"
