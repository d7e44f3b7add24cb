#!/usr/bin/env bash
# A FAT32 card through fusefat (4 KiB clusters) with one cluster free, its root folder holding A,
# B (equal), C and COUNT empty files: the room asked of the folder (a byte written to a trial) is
# there, but where the root folder's cluster has no room left for the subfolder's entry, making
# the subfolder takes two clusters, and fusefat's refused mkdir leaves its broken entry (an alias
# of the root, as mtools and fsck.vfat read it). A plain pass, then what fsck.vfat and mtools say.
#   full_fat_last_cluster.sh REMOVAL_PROGRAM FIRST LAST   (empty files in the root folder)
program=$1 first=$2 last=$3
work=$(mktemp -d)
trap 'fusermount3 -uz "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/mnt"
# shellcheck source=tests/attack/fat_card.sh
source "$(dirname "$0")/fat_card.sh"
for count in $(seq "$first" "$last"); do
    NewFatCard
    MountFatCard
    printf same >"$work/mnt/A"
    printf same >"$work/mnt/B"
    printf unique >"$work/mnt/C"
    for i in $(seq "$count"); do : >"$work/mnt/E$i"; done
    head -c 4096 /dev/zero >"$work/mnt/X"
    dd if=/dev/zero of="$work/mnt/filler" bs=4M >/dev/null 2>&1 || true
    rm "$work/mnt/X"
    outcome=$(ASAN_OPTIONS=detect_leaks=0 timeout 60 "$program" remove "$work/mnt" A:1 B:1 C:2 | head -1 | tr '\t' ' ')
    a=$(cat "$work/mnt/A")
    b=$(cat "$work/mnt/B" 2>/dev/null || echo '<none>')
    hidden=$(cd "$work/mnt" && ls -Ad .vostrane* 2>/dev/null | tr '\n' ' ')
    UnmountFatCard
    fsck=$(fsck.vfat -n "$work/image" 2>&1 | grep -v -e '^fsck.fat' -e '^Checking' -e '^/dev' -e 'files, .* clusters' -e '^Leaving' | head -2 | tr '\n' ' ')
    seen=$(MTOOLS_SKIP_CHECK=1 mdir -a -i "$work/image" :: 2>&1 | grep -ci vostrane)
    echo "$count empty files: pass '$outcome'; A='$a' B='$b'; hidden: ${hidden:-none}; mtools sees $seen entries of the program's; fsck: ${fsck:-clean}"
done
