#!/usr/bin/env bash
# Two machines remove at once in one shared folder, each keeping the copy the other removes:
# GROUPS pairs gN-a, gN-b of equal content; machine one keeps gN-a, machine two keeps gN-b. Counts
# the pairs of which neither file stays.
#   two_machines_remove.sh BUILD_DIR STORAGE RUNS GROUPS [SERVER_OPTIONS...]
# STORAGE: sshfs or smb (tests/storage/storage.sh), or server (the tests' server, SERVER_OPTIONS).
set -uo pipefail
build=$1 storage=$2 runs=$3 groups=$4
shift 4
program=$build/tests/removal_program
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
mounts=()
Stop() {
    for mount in "${mounts[@]}"; do fusermount3 -uz "$mount" 2>/dev/null; done
    [[ $storage != server ]] && "$here/../storage/storage.sh" stop "$work"
    rm -rf "$work"
}
trap Stop EXIT
if [[ $storage == server ]]; then
    mkdir -p "$work/back"
    server=$work/back
    for machine in one two; do
        mkdir -p "$work/$machine"
        "$build/tests/vostrane-test-fs" "$server" "$work/$machine" "$@" >/dev/null 2>&1 &
        mounts+=("$work/$machine")
        for _ in $(seq 50); do mountpoint -q "$work/$machine" && break; sleep 0.1; done
    done
    one=$work/one two=$work/two
else
    paths=$("$here/../storage/storage.sh" start "$storage" "$work") || exit 77
    one=$(sed -n 1p <<<"$paths") server=$(sed -n 2p <<<"$paths") two=$(sed -n 3p <<<"$paths")
fi
total_lost=0
for run in $(seq "$runs"); do
    folder=run-$run
    mkdir "$server/$folder"
    first=() second=()
    for group in $(seq "$groups"); do
        printf 'content %s' "$group" >"$server/$folder/g$group-a"
        printf 'content %s' "$group" >"$server/$folder/g$group-b"
        first+=("g$group-a:$group" "g$group-b:$group")
        second+=("g$group-b:$group" "g$group-a:$group")
    done
    ASAN_OPTIONS=detect_leaks=0 "$program" remove "$one/$folder" "${first[@]}" >"$work/one.out" 2>&1 &
    one_pid=$!
    ASAN_OPTIONS=detect_leaks=0 "$program" remove "$two/$folder" "${second[@]}" >"$work/two.out" 2>&1 &
    wait "$one_pid" $!
    lost=0
    for group in $(seq "$groups"); do
        [[ -e $server/$folder/g$group-a || -e $server/$folder/g$group-b ]] || lost=$((lost + 1))
    done
    hidden=$(ls -A "$server/$folder" | grep -c '^\.' || true)
    removed=$(cat "$work/one.out" "$work/two.out" | grep -c Removed || true)
    echo "run $run: $removed removed, $lost of $groups contents lost, $hidden hidden entries"
    total_lost=$((total_lost + lost))
done
echo "total: $total_lost lost over $runs runs of $groups pairs"
