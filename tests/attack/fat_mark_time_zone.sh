#!/usr/bin/env bash
# A FAT card through fusefat, in the time zone given. Away from UTC fusefat does not give back
# the times it is given (in Paris, an hour off, its own stamps too), so the card does not keep the
# program's mark (1980-01-01 00:00:02 UTC); west of Greenwich FAT could not even hold it (its
# times begin at 1980-01-01 00:00:00 local).
# A, B equal, C unique; the pass is killed as it writes B's bytes back (A was rewritten once B was
# aside); fusefat is then started again ten minutes ahead and two scans' recoveries run. Prints
# the mark's time as the card keeps it and what each visible file holds.
#   fat_mark_time_zone.sh BUILD_DIR [TZ...]   (default: UTC America/Montreal)
build=$1
shift
zones=("$@")
[[ ${#zones[@]} -eq 0 ]] && zones=(UTC America/Montreal)
program=$build/tests/removal_program
here=$(cd "$(dirname "$0")" && pwd)
for zone in "${zones[@]}"; do
    work=$(mktemp -d)
    export TZ=$zone
    "$here/../storage/storage.sh" start fat "$work" >/dev/null || exit 77
    card=$work/mount
    printf same >"$card/A"
    printf same >"$card/B"
    printf unique >"$card/C"
    touch "$card/mark" && touch -d @315532802 "$card/mark"
    mark=$(stat -c %Y "$card/mark")
    rm "$card/mark"
    (ASAN_OPTIONS=detect_leaks=0 exec strace -f -qq -o /dev/null -e trace=pwrite64 \
        -e inject=pwrite64:signal=SIGKILL:when=1 "$program" remove "$card" \
        --kept-changes-after-move A:1 B:1 C:2 >/dev/null 2>&1)
    # Ten minutes later at the card: fusefat stamps new entries with its own clock.
    fusermount3 -u "$card"
    while kill -0 "$(cat "$work/fusefat.pid")" 2>/dev/null; do sleep 0.05; done
    faketime -f '+10m' fusefat -f -o rw+ "$work/image" "$card" >>"$work/fusefat.log" 2>&1 </dev/null &
    echo $! >"$work/fusefat.pid"
    for _ in $(seq 50); do mountpoint -q "$card" && break; sleep 0.1; done
    for _ in 1 2; do ASAN_OPTIONS=detect_leaks=0 timeout 60 "$program" recover "$card" >/dev/null; done
    line="TZ=$zone: mark kept as $mark (wanted 315532802);"
    for file in "$card"/*; do line+=" $(basename "$file")='$(cat "$file")'"; done
    echo "$line; hidden: $(ls -A "$card" | grep '^\.' | tr '\n' ' ')"
    "$here/../storage/storage.sh" stop "$work"
    rm -rf "$work"
done
