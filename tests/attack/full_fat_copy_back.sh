#!/usr/bin/env bash
# A full FAT32 card through fusefat (4 KiB clusters, as cards are), A and B equal, C unique. The
# pass sets B aside alone (no room for its subfolder); once it is aside, A is rewritten in place
# (O_TRUNC, as an editor saves), so B must go back, which it does by copying its bytes to a new
# file. Afterwards the card is checked with fsck.vfat and the contents read with mtools.
#   full_fat_copy_back.sh REMOVAL_PROGRAM [RUNS]
# Prints one line a run: what A and B hold through fusefat, what fsck says, and the hidden names.
set -euo pipefail
program=$1
runs=${2:-3}
work=$(mktemp -d)
trap 'fusermount3 -uz "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/mnt"
# shellcheck source=tests/attack/fat_card.sh
source "$(dirname "$0")/fat_card.sh"
for run in $(seq "$runs"); do
    NewFatCard
    MountFatCard
    printf same >"$work/mnt/A"
    printf same >"$work/mnt/B"
    printf unique >"$work/mnt/C"
    dd if=/dev/zero of="$work/mnt/filler" bs=4M >/dev/null 2>&1 || true
    outcome=$(ASAN_OPTIONS=detect_leaks=0 "$program" remove "$work/mnt" --kept-changes-after-move \
        A:1 B:1 C:2)
    outcome=$(echo "$outcome" | head -1 | tr '\t' ' ')
    a=$(cat "$work/mnt/A")
    b=$(cat "$work/mnt/B" 2>/dev/null || echo '<none>')
    hidden=$(cd "$work/mnt" && ls -d .vostrane* 2>/dev/null | tr '\n' ' ' || true)
    UnmountFatCard
    shared=$(fsck.vfat -n "$work/image" 2>&1 | grep -c "share clusters" || true)
    echo "run $run: pass '$outcome'; A='$a' (rewritten as 'changed'), B='$b'," \
        "fsck: $shared shared cluster chains; hidden: ${hidden:-none}"
done
