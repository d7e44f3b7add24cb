#!/usr/bin/env bash
# The file systems users keep their photos on, made for one test in a work folder of its own:
#   storage.sh start KIND WORK   prints four lines: the folder as users reach it, the same
#                                folder as its server holds it, and as two other machines reach
#                                it through mounts of their own (each empty where there is none)
#   storage.sh stop WORK         unmounts and ends what start began
#   storage.sh camera-write WORK NAME FILE
#                                writes FILE into the folder under NAME as a camera or Windows
#                                writes the card (fat: mtools into the image, fusefat unmounted
#                                meanwhile; full_exfat: in the room the filler makes for it)
#   storage.sh fill WORK         full_exfat: fills what room is left
# KIND: tmpfs, xfs, btrfs (loop images), sshfs (to an ssh server on 127.0.0.1), fat (a FAT image
# through fusefat), exfat (an exFAT image on a loop device through exfat-fuse, as the larger
# memory cards are), full_exfat (the same, full: its folder has a cluster of names left, but
# no cluster for a folder or data), smb (a samba server in a network namespace of its own,
# through smbnetfs).
# Exits 77, saying why on stderr, where this machine cannot make the kind.
set -euo pipefail

Skip() {
    echo "$*" >&2
    exit 77
}

Need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || Skip "$tool is not installed"
    done
}

NeedRoot() {
    [[ $(id -u) -eq 0 ]] || Skip "mounting $1 takes root"
}

# Waits up to ten seconds for a command to succeed.
WaitFor() {
    for _ in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

IsMounted() {
    mountpoint -q "$1"
}

FreePort() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Remembers how to undo what is done next (said before it, so that a kill meanwhile leaves
# nothing undone), last done first undone.
Undo() {
    {
        printf '%s\n' "$*"
        cat "$work/undo"
    } >"$work/undo.new"
    mv "$work/undo.new" "$work/undo"
}

LoopImage() {
    local kind=$1 size=$2
    shift 2
    NeedRoot "$kind"
    Need "mkfs.$kind" losetup
    grep -qw "$kind" /proc/filesystems || Skip "the kernel has no $kind"
    truncate -s "$size" "$work/image"
    "mkfs.$kind" -q "$@" "$work/image" >/dev/null 2>&1 || Skip "mkfs.$kind failed"
    mkdir "$work/mount"
    Undo "umount -l '$work/mount'"
    mount -o loop "$work/image" "$work/mount" 2>/dev/null || Skip "no loop device to mount $kind"
    mkdir "$work/mount/photos"
    printf '%s\n\n\n' "$work/mount/photos"
}

StartTmpfs() {
    NeedRoot tmpfs
    mkdir "$work/mount"
    Undo "umount -l '$work/mount'"
    mount -t tmpfs -o size=256m tmpfs "$work/mount"
    printf '%s\n\n\n' "$work/mount"
}

StartSshfs() {
    NeedRoot "an ssh server"
    Need sshfs ssh ssh-keygen python3
    [[ -x /usr/sbin/sshd ]] || Skip "the ssh server (openssh-server) is not installed"
    mkdir -p /run/sshd "$work/server" "$work/mount" "$work/other-machine" "$work/third-machine"
    ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
    cp "$work/user_key.pub" "$work/authorized_keys"
    local port
    port=$(FreePort)
    cat >"$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $work/sshd.pid
Subsystem sftp internal-sftp
EOF
    Undo "kill \$(cat '$work/sshd.pid')"
    /usr/sbin/sshd -f "$work/sshd_config" -E "$work/sshd.log" || Skip "the ssh server did not start"
    local mount
    for mount in mount other-machine third-machine; do
        Undo "fusermount3 -uz '$work/$mount'"
        sshfs -p "$port" -o "IdentityFile=$work/user_key,StrictHostKeyChecking=no" \
            -o "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR" \
            "127.0.0.1:$work/server" "$work/$mount" || Skip "sshfs could not mount"
    done
    printf '%s\n%s\n%s\n%s\n' "$work/mount" "$work/server" "$work/other-machine" \
        "$work/third-machine"
}

StartFat() {
    Need fusefat mkfs.vfat
    [[ -w /dev/fuse ]] || Skip "this machine has no usable /dev/fuse"
    # FAT32, as cameras write their cards: its root folder grows as needed.
    truncate -s 128M "$work/image"
    mkfs.vfat -F 32 "$work/image" >/dev/null
    mkdir "$work/mount"
    Undo "fusermount3 -uz '$work/mount'; kill \$(cat '$work/fusefat.pid') 2>/dev/null"
    MountFat
    printf '%s\n\n\n' "$work/mount"
}

MountFat() {
    fusefat -f -o rw+ "$work/image" "$work/mount" >>"$work/fusefat.log" 2>&1 </dev/null &
    echo $! >"$work/fusefat.pid"
    WaitFor IsMounted "$work/mount" || Skip "fusefat did not mount"
}

# Unmounts fusefat and waits for it to have written the image, so that mtools may write it.
UnmountFat() {
    fusermount3 -u "$work/mount"
    local pid
    pid=$(cat "$work/fusefat.pid")
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.05
    done
}

CameraWriteFat() {
    UnmountFat
    LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mcopy -o -i "$work/image" "$2" "::$1"
    MountFat
}

MountExfat() {
    NeedRoot "a loop device"
    Need mkfs.exfat mount.exfat-fuse losetup
    [[ -w /dev/fuse ]] || Skip "this machine has no usable /dev/fuse"
    truncate -s 64M "$work/image"
    mkfs.exfat "$work/image" >/dev/null || Skip "mkfs.exfat failed"
    local device
    device=$(losetup -f --show "$work/image" 2>/dev/null) || Skip "no loop device"
    Undo "losetup -d '$device'"
    mkdir "$work/mount"
    Undo "fusermount3 -uz '$work/mount'"
    mount.exfat-fuse "$device" "$work/mount" >"$work/exfat.log" 2>&1 ||
        Skip "exfat-fuse could not mount"
}

StartExfat() {
    MountExfat
    printf '%s\n\n\n' "$work/mount"
}

# The photos' folder, made while there was room, holds a cluster of names; a filler beside it
# takes every other cluster, to the last 4 KiB.
StartFullExfat() {
    MountExfat
    mkdir "$work/mount/photos"
    FillExfat
    printf '%s\n\n\n' "$work/mount/photos"
}

FillExfat() {
    local size
    for size in 1M 4k; do
        dd if=/dev/zero of="$work/mount/filler" bs=$size oflag=append conv=notrunc \
            >/dev/null 2>&1 || true
    done
}

CameraWriteFullExfat() {
    rm -f "$work/mount/filler"
    cp "$2" "$work/mount/photos/$1"
    FillExfat
}

StartSmb() {
    NeedRoot "a samba server"
    Need smbd smbnetfs smbpasswd unshare nsenter ip
    mkdir -p "$work/share" "$work/samba"/{private,state,cache,lock,run} "$work/home/.smb" \
        "$work/mount" "$work/other-machine" "$work/third-machine"
    cat >"$work/samba/smb.conf" <<EOF
[global]
  interfaces = lo
  bind interfaces only = yes
  disable netbios = yes
  server role = standalone server
  private dir = $work/samba/private
  state directory = $work/samba/state
  cache directory = $work/samba/cache
  lock directory = $work/samba/lock
  pid directory = $work/samba/run
  ncalrpc dir = $work/samba/run/ncalrpc
  log file = $work/samba/log
  passdb backend = tdbsam:$work/samba/private/passdb.tdb
  load printers = no
  printing = bsd
  printcap name = /dev/null
[photos]
  path = $work/share
  read only = no
  valid users = root
EOF
    local password
    password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
    printf '%s\n%s\n' "$password" "$password" |
        smbpasswd -c "$work/samba/smb.conf" -s -a root >/dev/null
    # A network of its own: the server listens on its own 127.0.0.1:445, whatever runs here.
    unshare --net sleep infinity </dev/null >/dev/null 2>&1 &
    echo $! >"$work/network.pid"
    Undo "kill \$(cat '$work/network.pid')"
    local network=(nsenter -t "$(cat "$work/network.pid")" -n)
    WaitFor "${network[@]}" ip link set lo up || Skip "no network namespace here"
    # A session of its own: on its way out, smbd ends its whole process group.
    setsid "${network[@]}" smbd -s "$work/samba/smb.conf" --foreground --no-process-group \
        </dev/null >"$work/samba/out" 2>&1 &
    echo $! >"$work/smbd.pid"
    Undo "kill \$(cat '$work/smbd.pid')"
    printf '[global]\n  client min protocol = SMB2\n' >"$work/home/.smb/smb.conf"
    printf 'auth "127.0.0.1" "root" "%s"\nsmb_query_browsers "false"\n' "$password" \
        >"$work/home/.smb/smbnetfs.conf"
    chmod 600 "$work/home/.smb/smbnetfs.conf"
    WaitFor "${network[@]}" bash -c 'exec 3<>/dev/tcp/127.0.0.1/445' ||
        Skip "the samba server did not start"
    local mount
    for mount in mount other-machine third-machine; do
        HOME=$work/home setsid "${network[@]}" smbnetfs "$work/$mount" -f -o use_libsecret=false \
            >"$work/$mount.log" 2>&1 </dev/null &
        echo $! >"$work/$mount.pid"
        Undo "fusermount3 -uz '$work/$mount'; kill \$(cat '$work/$mount.pid') 2>/dev/null"
        WaitFor ls "$work/$mount/127.0.0.1/photos" || Skip "smbnetfs could not reach the share"
    done
    printf '%s\n%s\n%s\n%s\n' "$work/mount/127.0.0.1/photos" "$work/share" \
        "$work/other-machine/127.0.0.1/photos" "$work/third-machine/127.0.0.1/photos"
}

command=${1:-}
case $command in
start)
    kind=$2
    work=$3
    : >"$work/undo"
    echo "$kind" >"$work/kind"
    case $kind in
    tmpfs) StartTmpfs ;;
    xfs) LoopImage xfs 320M ;;
    btrfs) LoopImage btrfs 160M ;;
    sshfs) StartSshfs ;;
    fat) StartFat ;;
    exfat) StartExfat ;;
    full_exfat) StartFullExfat ;;
    smb) StartSmb ;;
    *)
        echo "unknown kind $kind" >&2
        exit 2
        ;;
    esac
    ;;
camera-write)
    work=$2
    case $(cat "$work/kind") in
    fat) CameraWriteFat "$3" "$4" ;;
    full_exfat) CameraWriteFullExfat "$3" "$4" ;;
    *)
        echo "no camera write on this kind" >&2
        exit 2
        ;;
    esac
    ;;
fill)
    work=$2
    FillExfat
    ;;
stop)
    work=$2
    if [[ -f "$work/undo" ]]; then
        while read -r step; do
            bash -c "$step" >/dev/null 2>&1 || true
        done <"$work/undo"
    fi
    ;;
*)
    echo "usage: storage.sh start KIND WORK | stop WORK | camera-write WORK NAME FILE | fill WORK" >&2
    exit 2
    ;;
esac
