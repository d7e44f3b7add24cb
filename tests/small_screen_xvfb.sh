#!/usr/bin/env bash
# The real program on small screens with a window manager (openbox) and a session bus with the
# at-spi bus: 800 x 600 at scale 1, and 1600 x 900 pixels at scale 2 (Xft.dpi 192, as desktops
# set it), each checked by screen_window.py, whose screenshots go to the folder given. Exits 77
# (skipped) where the machine lacks what that takes.
set -euo pipefail
executable=$1
shots=$2
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=tests/desktop_needs.sh
source "$here/desktop_needs.sh"
NeedTools xvfb-run dbus-run-session openbox xrdb
NeedAtSpi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
unset QT_QPA_PLATFORM AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
for screen in "800x600 96 800 600 x11-800x600" "1600x900 192 800 450 x11-1600x900-scale2"; do
    read -r pixels dpi width height name <<<"$screen"
    export HOME=$root/$name XDG_RUNTIME_DIR=$root/$name/runtime
    mkdir -p "$HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # -noreset: the resources set before the window manager starts stay.
    dbus-run-session -- xvfb-run -a -s "-screen 0 ${pixels}x24 -noreset" bash -c '
        echo "Xft.dpi: $1" | xrdb -nocpp -merge
        openbox &
        sleep 1
        /usr/bin/python3 "$2" "$3" "$4" "$5" "$6" "$7" --scan-and-remove' \
        _ "$dpi" "$here/screen_window.py" "$executable" "$shots" "$name" "$width" "$height"
done
