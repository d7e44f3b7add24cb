#!/usr/bin/env bash
# The real program on Wayland, through Qt's Wayland plugin: Debian's weston on its headless
# backend at scale 1 (1280 x 800) and at scale 2 (1600 x 900 pixels), with a session bus and the
# at-spi bus; screen_window.py checks the window, opens the picker, scans and removes, and saves
# weston's screenshots in the folder given. Exits 77 (skipped) where weston, Qt's plugin or the
# at-spi tools are missing.
set -euo pipefail
executable=$1
shots=$2
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=tests/desktop_needs.sh
source "$here/desktop_needs.sh"
NeedTools weston weston-screenshooter dbus-run-session
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
    Skip "Qt's Wayland plugin (qt6-wayland) is not installed"
NeedAtSpi

root=$(mktemp -d)
compositor=
EndCompositor() {
    if [[ -n $compositor ]]; then
        kill "$compositor" 2>/dev/null || true
        wait "$compositor" 2>/dev/null || true
    fi
    compositor=
}
trap 'EndCompositor; rm -rf "$root"' EXIT
unset DISPLAY AT_SPI_BUS_ADDRESS
export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=vostrane-test QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Qt 6.4's Wayland input context reads the seat's text input, and a headless weston has no seat
# (no keyboard, no pointer): the first line edit to draw its cursor would crash the program. No
# desktop session lacks a seat; here the program goes without an input context.
export QT_IM_MODULE=none
for screen in "1280 800 1 wayland-1280x800" "800 450 2 wayland-1600x900-scale2"; do
    read -r width height scale name <<<"$screen"
    export HOME=$root/$name XDG_RUNTIME_DIR=$root/$name/runtime
    mkdir -p "$HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # Rendered in memory (pixman), so that its screenshooter (--debug) has something to take.
    weston --backend=headless-backend.so --use-pixman --width="$width" --height="$height" \
        --scale="$scale" --socket="$WAYLAND_DISPLAY" --idle-time=0 --debug --no-config \
        --log="$root/$name/weston.log" &
    compositor=$!
    for _ in $(seq 1 100); do
        [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] && break
        sleep 0.1
    done
    [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || {
        cat "$root/$name/weston.log" >&2
        exit 1
    }
    dbus-run-session -- /usr/bin/python3 "$here/screen_window.py" "$executable" "$shots" \
        "$name" "$width" "$height" --scan-and-remove
    EndCompositor
done
