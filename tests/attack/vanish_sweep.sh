#!/usr/bin/env bash
# The card pulled out (the tests' server ends) at each call that changes the storage in turn, on
# the tests' server with the behaviours given; then the card is put back (a server that stays),
# time passes at the storage, and two scans' recoveries run. Counts what the pass said, what was
# lost and what stayed hidden.
#   vanish_sweep.sh BUILD_DIR MAX_CALLS [--kept-changes-after-move] -- SERVER_OPTIONS...
set -uo pipefail
build=$1 max=$2
shift 2
kept=()
[[ ${1:-} == --kept-changes-after-move ]] && kept=(--kept-changes-after-move) && shift
[[ ${1:-} == -- ]] && shift
fs=$build/tests/vostrane-test-fs
program=$build/tests/removal_program
work=$(mktemp -d)
trap 'fusermount3 -uz "$work/mnt" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/mnt"
# shellcheck source=tests/attack/test_server.sh
source "$(dirname "$0")/test_server.sh"
declare -A said
lost=0 hidden=0
for calls in $(seq "$max"); do
    FreshTestServer "$@" --vanish-after "$calls"
    out=$(ASAN_OPTIONS=detect_leaks=0 "$program" remove "$work/mnt" "${kept[@]}" A:1 B:1 C:2 2>&1)
    last=$(echo "$out" | grep -o 'Removed\|AlreadyGone\|ChangedDuringCheck\|MoveFailed\|UnlinkFailed\|AsideFolderTaken\|StorageGone\|DifferentContent\|CopyUnreadable\|KeptUnreadable' | tr '\n' ',')
    said[$last]=$((${said[$last]:-0} + 1))
    fusermount3 -uz "$work/mnt"
    MountTestServer "$@"
    for _ in 1 2; do
        find "$work/back" -mindepth 1 -name '.vostrane*' -exec touch -h -d '-10 min' {} +
        ASAN_OPTIONS=detect_leaks=0 "$program" recover "$work/mnt" >/dev/null 2>&1
    done
    visible=$(cd "$work/back" && for f in *; do [[ -f $f ]] && cat "$f" && echo; done | sort -u | tr '\n' ' ')
    left=$(cd "$work/back" && ls -A | grep '^\.' | tr '\n' ' ')
    kept_now=$(cat "$work/back/A" 2>/dev/null)
    faults=""
    for content in same unique "$kept_now"; do
        [[ " $visible " == *" $content "* ]] || faults+=" '$content' lost"
    done
    [[ -n $left ]] && faults+=" hidden: $left" && hidden=$((hidden + 1))
    [[ $faults == *lost* ]] && lost=$((lost + 1))
    echo "vanish at change $calls: pass said [$last]${faults:+ FAULT:$faults}"
done
echo "runs $max, lost in $lost, hidden in $hidden"
for key in "${!said[@]}"; do echo "  said [$key]: ${said[$key]}"; done
