# shellcheck shell=bash
# A FAT32 card image of 512 MiB with 4 KiB clusters, as cards are, served by fusefat; sourced by
# the attacks on full cards. The caller sets work (its folder, holding mnt).
: "${work:?}"

NewFatCard() {
    rm -f "$work/image"
    truncate -s 512M "$work/image"
    mkfs.vfat -F 32 -s 8 "$work/image" >/dev/null
}

# Mounts the card at $work/mnt, through the command given first if any (faketime ...).
MountFatCard() {
    "$@" fusefat -f -o rw+ "$work/image" "$work/mnt" >>"$work/log" 2>&1 </dev/null &
    card_server=$!
    for _ in $(seq 50); do mountpoint -q "$work/mnt" && return; sleep 0.1; done
}

# Unmounts and waits until fusefat has written everything to the image.
UnmountFatCard() {
    fusermount3 -u "$work/mnt"
    while kill -0 "$card_server" 2>/dev/null; do sleep 0.05; done
}
