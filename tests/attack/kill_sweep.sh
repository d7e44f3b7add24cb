#!/usr/bin/env bash
# A pass killed by strace on entering each of its file calls in turn, on the tests' server with
# the behaviours given; then time passes at the storage and two scans' recoveries run. Counts the
# runs where a content was lost, something stayed hidden, or a visible file holds what no file
# held before (a file of the program's own under a user's name).
#   kill_sweep.sh BUILD_DIR [--kept-changes-after-move] -- SERVER_OPTIONS...
set -uo pipefail
build=$1
shift
kept=()
[[ ${1:-} == --kept-changes-after-move ]] && kept=(--kept-changes-after-move) && shift
[[ ${1:-} == -- ]] && shift
fs=$build/tests/vostrane-test-fs
program=$build/tests/removal_program
calls=openat,close,read,pread64,pwrite64,fstat,newfstatat,statx,flock,mkdirat,renameat,renameat2,linkat,unlinkat,getdents64,fdatasync,fsync,fadvise64,utimensat,write
work=$(mktemp -d)
trap 'fusermount3 -uz "$work/mnt" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/mnt"
# shellcheck source=tests/attack/test_server.sh
source "$(dirname "$0")/test_server.sh"
Traced() {
    (ASAN_OPTIONS=detect_leaks=0 exec strace -qq -o "$work/trace" -e "trace=$calls" "$@" \
        "$program" remove "$work/mnt" "${kept[@]}" A:1 B:1 C:2 >/dev/null 2>&1)
}
FreshTestServer "$@"
Traced
# The main thread's calls from the first that names the folder: NAME ORDINAL.
mapfile -t list < <(python3 - "$work/trace" "$work/mnt" <<'PY'
import re, sys
seen, on = {}, False
for line in open(sys.argv[1]):
    m = re.match(r'([a-z0-9_]+)\(', line)
    if not m:
        continue
    seen[m.group(1)] = seen.get(m.group(1), 0) + 1
    on = on or sys.argv[2] in line
    if on:
        print(m.group(1), seen[m.group(1)])
PY
)
lost=0 hidden=0 foreign=0
for entry in "${list[@]}"; do
    read -r call ordinal <<<"$entry"
    FreshTestServer "$@"
    Traced -e "inject=$call:signal=SIGKILL:when=$ordinal" 2>/dev/null
    for _ in 1 2; do
        find "$work/back" -mindepth 1 -name '.vostrane*' -exec touch -h -d '-10 min' {} +
        ASAN_OPTIONS=detect_leaks=0 "$program" recover "$work/mnt" >/dev/null 2>&1
    done
    kept_now=$(cat "$work/back/A")
    faults=""
    visible=" "
    for file in "$work/back"/*; do
        content=$(cat "$file")
        visible+="$content "
        case $content in same | unique | "$kept_now") ;; *) faults+=" $(basename "$file") holds '$content';" ;; esac
    done
    for content in same unique; do
        [[ $visible == *" $content "* ]] || faults+=" '$content' lost;"
    done
    left=$(ls -A "$work/back" | grep '^\.' | tr '\n' ' ')
    [[ -n $left ]] && faults+=" hidden: $left"
    [[ $faults == *lost* ]] && lost=$((lost + 1))
    [[ $faults == *hidden* ]] && hidden=$((hidden + 1))
    [[ $faults == *holds* ]] && foreign=$((foreign + 1))
    [[ -n $faults ]] && echo "killed on $call #$ordinal:$faults"
done
echo "${#list[@]} kills${kept:+ (kept file changing)}: lost in $lost, hidden in $hidden, a file of the program's own shown in $foreign"
