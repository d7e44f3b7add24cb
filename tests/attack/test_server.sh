# shellcheck shell=bash
# The tests' file system over $work/back at $work/mnt, sourced by the sweeps; the caller sets fs
# (the server) and work.
: "${fs:?}" "${work:?}"

# Mounts the server with the options given, as SFTP gives times.
MountTestServer() {
    "$fs" "$work/back" "$work/mnt" --sftp-times "$@" >>"$work/fs.log" 2>&1 &
    for _ in $(seq 50); do mountpoint -q "$work/mnt" && return; sleep 0.1; done
    echo "no mount" >&2
    exit 1
}

# A fresh folder, A and B equal, C unique, mounted with the options given.
FreshTestServer() {
    fusermount3 -uz "$work/mnt" 2>/dev/null
    rm -rf "$work/back"
    mkdir "$work/back"
    printf same >"$work/back/A"
    printf same >"$work/back/B"
    printf unique >"$work/back/C"
    MountTestServer "$@"
}
