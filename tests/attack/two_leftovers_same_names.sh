#!/usr/bin/env bash
# Two machines' scans at once, each recovering one of two leftovers of interrupted passes whose
# files bear the same names, taken again in the folder: both put back onto "NAME (conservé 1)".
# Counts the files of the leftovers that no visible file holds afterwards.
#   two_leftovers_same_names.sh BUILD_DIR STORAGE RUNS FILES [SERVER_OPTIONS...]
# STORAGE: smb or sshfs (tests/storage/storage.sh), or server (the tests' server, SERVER_OPTIONS,
# mounted twice over one folder).
build=$1 storage=$2 runs=$3 files=$4
shift 4
fs=$build/tests/vostrane-test-fs
program=$build/tests/removal_program
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
Stop() {
    if [[ $storage == server ]]; then
        fusermount3 -uz "$work/one" 2>/dev/null
        fusermount3 -uz "$work/two" 2>/dev/null
    else
        "$here/../storage/storage.sh" stop "$work/storage" >/dev/null 2>&1
    fi
}
trap 'Stop; rm -rf "$work"' EXIT
# Sets held, one, two: the folder as its server holds it and as two machines reach it.
Start() {
    if [[ $storage == server ]]; then
        rm -rf "$work/back" && mkdir -p "$work/back" "$work/one" "$work/two"
        held=$work/back one=$work/one two=$work/two
        "$fs" "$held" "$one" "$@" >>"$work/fs.log" 2>&1 &
        "$fs" "$held" "$two" "$@" >>"$work/fs.log" 2>&1 &
        for _ in $(seq 50); do mountpoint -q "$one" && mountpoint -q "$two" && return; sleep 0.1; done
        exit 1
    fi
    rm -rf "$work/storage" && mkdir "$work/storage"
    mapfile -t paths < <("$here/../storage/storage.sh" start "$storage" "$work/storage")
    one=${paths[0]} held=${paths[1]} two=${paths[2]}
}
total=0
for run in $(seq "$runs"); do
    Start "$@"
    for s in 1 2; do
        sub=$held/.vostrane-en-cours-$(printf '%032x' "$s")
        mkdir "$sub" && : >"$sub/.vostrane-jeton"
        for i in $(seq "$files"); do printf "s$s-$i" >"$sub/F$i"; done
    done
    for i in $(seq "$files"); do printf "new-$i" >"$held/F$i"; done
    chmod -R a+rwX "$held"
    find "$held" -mindepth 1 -exec touch -h -d '-10 min' {} +
    ASAN_OPTIONS=detect_leaks=0 "$program" recover "$one" >"$work/told-one" 2>&1 &
    first=$!
    ASAN_OPTIONS=detect_leaks=0 "$program" recover "$two" >"$work/told-two" 2>&1 &
    second=$!
    wait "$first" "$second"
    all=$(find "$held" -maxdepth 1 -type f ! -name '.*' -exec sh -c 'for f; do cat "$f"; echo; done' _ {} + | sort -u)
    lost=0
    for s in 1 2; do for i in $(seq "$files"); do grep -qx "s$s-$i" <<<"$all" || lost=$((lost + 1)); done; done
    told=$(cat "$work/told-one" "$work/told-two" | awk -F'\t' '$2 != "" && $3 == 0' | wc -l)
    echo "run $run: $lost of $((2 * files)) lost; $told told as put back; hidden: $(ls -A "$held" | grep -c '^\.')"
    total=$((total + lost))
    Stop
done
echo "total: $total lost over $runs runs of $((2 * files)) files"
