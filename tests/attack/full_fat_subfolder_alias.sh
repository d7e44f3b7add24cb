#!/usr/bin/env bash
# A full FAT32 card through fusefat (4 KiB clusters), A and B equal, C unique: a plain pass. Its
# subfolder cannot be made for lack of room; fusefat's refused mkdir still leaves the entry, whose
# first cluster is 0, that is the root folder: read as other systems read the card (mtools), the
# hidden folder is the card's root, listed inside itself for ever, and deleting it deletes the
# photos. Then the next scans (time passing at the card) are asked to put things right.
#   full_fat_subfolder_alias.sh REMOVAL_PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'fusermount3 -uz "$work/mnt" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/mnt"
# shellcheck source=tests/attack/fat_card.sh
source "$(dirname "$0")/fat_card.sh"
NewFatCard
MountFatCard
printf same >"$work/mnt/A"
printf same >"$work/mnt/B"
printf unique >"$work/mnt/C"
dd if=/dev/zero of="$work/mnt/filler" bs=4M >/dev/null 2>&1
echo "pass: $(ASAN_OPTIONS=detect_leaks=0 "$program" remove "$work/mnt" A:1 B:1 C:2 | tr '\t\n' ' ;')"
echo "hidden after the pass: $(cd "$work/mnt" && ls -d .vostrane* 2>/dev/null)"
UnmountFatCard
# The storage's clock is fusefat's own: ten minutes later for it.
MountFatCard faketime -f +10m
for scan in 1 2; do
    echo "scan $scan recovery: $(ASAN_OPTIONS=detect_leaks=0 "$program" recover "$work/mnt" | tr '\t\n' ' ;')"
done
echo "hidden after two scans: $(cd "$work/mnt" && ls -d .vostrane* 2>/dev/null)"
UnmountFatCard
echo "fsck.vfat: $(fsck.vfat -n "$work/image" 2>&1 | grep -A1 vostrane | tr '\n' ' ')"
hidden=$(MTOOLS_SKIP_CHECK=1 mdir -i "$work/image" -a -b :: | grep -o '\.vostrane-en-cours-[0-9a-f]*' | head -1)
if [[ -n $hidden ]]; then
    echo "the hidden folder, as other systems list it:"
    MTOOLS_SKIP_CHECK=1 mdir -i "$work/image" -a "::/$hidden" | grep -v '^ Volume\|^$'
    echo "deleting it as another system would (mdeltree, on a copy of the image):"
    cp "$work/image" "$work/copy"
    MTOOLS_SKIP_CHECK=1 timeout 20 mdeltree -v -i "$work/copy" "::/$hidden" 2>&1 | head -5
fi
