#!/usr/bin/env bash
# The real program on an X server of its own, run twice and driven from the keyboard as a user
# would: Enter (then keypad Enter) on the scan button, which has the focus at start, opens the
# picker; the first run types a folder's path there, the second takes the folder the picker
# opens at. The remove button then deletes the folder's surplus copy, so the files say which
# folder each run scanned. Exits 77 (skipped) where xvfb-run or xdotool is missing.
set -euo pipefail
executable=$1

if [[ ${2-} != --on-display ]]; then
    for tool in xvfb-run xdotool; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed" >&2
            exit 77
        fi
    done
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    export HOME=$home/home XDG_CONFIG_HOME=$home/home/.config XDG_RUNTIME_DIR=$home/runtime
    mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
    # -noreset: a server that resets when its last client goes drops one connecting meanwhile,
    # and between the steps here every client (the program, each xdotool) may be gone at once.
    xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$executable" --on-display
    exit
fi

folder="$HOME/Photos 2024"
pid=
trap '[[ -z $pid ]] || kill "$pid" 2>/dev/null || true' EXIT
Fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Polls Command every 0.2 s, at most Tries times.
WaitFor() {
    local tries=$1
    shift
    for ((try = 0; try < tries; try++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
MainShown() {
    main=$(xdotool search --all --pid "$pid" --onlyvisible --name '^Vostrane$' 2>/dev/null | head -1)
    [[ -n $main ]]
}
# The program's visible window other than the main one: the picker, then the box.
OtherWindow() {
    xdotool search --all --pid "$pid" --onlyvisible --name '' 2>/dev/null | grep -vx "$main" | head -1
}
OtherShown() { [[ -n $(OtherWindow) ]]; }
OtherGone() { [[ -z $(OtherWindow) ]]; }
# The program gives a new window the keyboard only once the server has told it the window is
# mapped: keys sent before go to the main window, which the modal picker or box blocks, and are
# lost. A person waits for the caret; so do the keys here.
OtherHoldsKeyboard() {
    local other
    other=$(OtherWindow)
    [[ -n $other && $(xdotool getwindowfocus 2>/dev/null) == "$other" ]]
}
# The pair and a file of its own: exactly one of the pair must be left by a removal.
FillFolder() {
    printf 'même contenu' >"$folder/a.txt"
    printf 'même contenu' >"$folder/b.txt"
    printf 'autre contenu' >"$folder/c.txt"
}
OneOfThePairLeft() {
    local left
    left=$(find "$folder" -maxdepth 1 -type f -name '[ab].txt' | wc -l)
    [[ $left -eq 1 && -f $folder/c.txt ]]
}

# Run Key [Path]: Enter on the scan button, Path typed into the picker (when given), Enter there,
# a click on the remove button once the scan is over, Enter on the box that ends the removal.
Run() {
    local key=$1 typed=${2-}
    "$executable" &
    pid=$!
    WaitFor 300 MainShown || Fail "no window named Vostrane"
    xdotool windowfocus --sync "$main"
    xdotool key "$key"
    WaitFor 150 OtherShown || Fail "$key on the focused scan button opened no picker"
    WaitFor 150 OtherHoldsKeyboard || Fail "the picker never took the keyboard"
    [[ -z $typed ]] || xdotool type --delay 20 "$typed"
    # A list of names completing the typed one may take the first Enter.
    for attempt in 1 2 3; do
        xdotool key "$key"
        WaitFor 25 OtherGone && break
    done
    OtherGone || Fail "$key in the picker did not choose the folder"
    # The remove button stays disabled while the scan runs.
    for _ in $(seq 150); do
        xdotool mousemove --window "$main" 768 88 click 1
        WaitFor 5 OtherShown && break
    done
    OtherShown || Fail "the remove button never opened the box that ends a removal"
    WaitFor 150 OtherHoldsKeyboard || Fail "the box that ends a removal never took the keyboard"
    xdotool key "$key"
    WaitFor 150 OtherGone || Fail "$key did not close the box"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

mkdir "$folder"
FillFolder
Run Return "$folder"
OneOfThePairLeft || Fail "the first run did not remove the copy in the folder typed into the picker"
FillFolder
Run KP_Enter
OneOfThePairLeft || Fail "the second picker did not open at the folder chosen in the first run"
echo "the second run's picker opened at $folder"
# What the picker remembers is Qt's own; the program keeps no file of its own.
own=$(find "$HOME" -iname '*vostrane*')
[[ -z $own ]] || Fail "files of the program's own: $own"
