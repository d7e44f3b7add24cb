#!/usr/bin/env bash
# Starts the real executable on an X server of its own and waits for its window "Vostrane",
# centred on the 1280x800 screen (no window manager, so no frame: (1280-987)/2, (800-658)/2).
set -euo pipefail
executable=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
    "$1" &
    pid=$!
    for attempt in $(seq 1 150); do
        if window=$(xwininfo -root -tree | grep "\"Vostrane\": (\"vostrane\""); then
            echo "$window"
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            grep -q "987x658+146+71" <<<"$window"
            exit
        fi
        sleep 0.2
    done
    echo "no window named Vostrane" >&2
    kill "$pid"
    exit 1' smoke "$executable"
