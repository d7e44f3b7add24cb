#!/usr/bin/env bash
# A pass on one machine holds its copy aside for three seconds (strace delays the return of its
# move); meanwhile another machine, whose clock is OFFSET off (faketime), scans the same folder.
# Counts the runs where the other machine touched the live subfolder (put back or told as gone).
#   clock_skew.sh BUILD_DIR STORAGE RUNS OFFSET...   (STORAGE: sshfs or smb; OFFSET: +6m, -1h...)
set -uo pipefail
build=$1 storage=$2 runs=$3
shift 3
program=$build/tests/removal_program
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap '"$here/../storage/storage.sh" stop "$work"; rm -rf "$work"' EXIT
paths=$("$here/../storage/storage.sh" start "$storage" "$work") || exit 77
one=$(sed -n 1p <<<"$paths") server=$(sed -n 2p <<<"$paths") two=$(sed -n 3p <<<"$paths")
for offset in "$@"; do
    touched=0 lost=0
    for run in $(seq "$runs"); do
        folder=run-$offset-$run
        mkdir "$server/$folder"
        printf same >"$server/$folder/A"
        printf same >"$server/$folder/B"
        ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=renameat,renameat2 \
            -e inject=renameat:delay_exit=3000000:when=1 \
            "$program" remove "$one/$folder" A:1 B:1 >"$work/pass.out" 2>&1 &
        pass=$!
        sleep 1.5
        elsewhere=$(ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 faketime -f "$offset" \
            "$program" recover "$two/$folder" 2>&1)
        [[ $run == 1 ]] && echo "  run 1 ($offset): elsewhere said: ${elsewhere:-nothing}"
        wait "$pass"
        # A live subfolder left alone is told with ALONE = 1; anything else touched it.
        if [[ -n $elsewhere && $elsewhere != *$'\t\t0\t1' ]]; then touched=$((touched + 1)); fi
        [[ $(cat "$server/$folder/A" 2>/dev/null) == same || $(cat "$server/$folder/B" 2>/dev/null) == same ]] ||
            lost=$((lost + 1))
        grep -q Removed "$work/pass.out" || echo "  run $run ($offset): pass said $(tr '\t\n' ' ;' <"$work/pass.out"); elsewhere: $elsewhere"
    done
    echo "$storage, other machine's clock $offset: $runs runs, live subfolder touched in $touched, lost in $lost"
done
