#!/usr/bin/env bash
# Installs the package built by ./package.sh, starts /usr/bin/vostrane on an X server of its own,
# finds its window "Vostrane" and the icon on it, then purges the package and checks that none of
# its files is left. Runs as root; puts the machine back as it found it, even when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "ÉCHEC du contrôle du paquet : $*" >&2
    exit 1
}

[[ $(id -u) -eq 0 ]] || fail "à lancer en root : le paquet est installé puis retiré"
source scripts/packages.sh
scripts/ensure-packages.sh "${PACKAGE_PACKAGES[@]}"
version=$(dpkg-parsechangelog --show-field Version)
package=build/package/vostrane_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb
[[ -f $package ]] || fail "$package manque : lancer ./package.sh d'abord"

work=$(mktemp -d)
app_pid='' xvfb_pid='' installed=''
cleanup() {
    if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    if [[ -n $installed ]]; then apt-get purge -y -qq vostrane >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

installed_state() { dpkg-query -W -f='${Status}' vostrane 2>/dev/null || true; }
absent() { [[ -z $(installed_state) || $(installed_state) == *not-installed ]]; }
if ! absent; then
    echo "vostrane est déjà sur la machine : retiré d'abord pour partir d'un système sans lui"
    apt-get purge -y -qq vostrane >/dev/null
fi

# apt reads a local file as its own unprivileged user: the folder must let it through.
chmod 711 "$work"
cp "$package" "$work/"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$work/${package##*/}" >"$work/apt.log" 2>&1 ||
    fail "apt-get install a échoué : $(cat "$work/apt.log")"
[[ $(installed_state) == "install ok installed" ]] || fail "vostrane n'est pas installé"
dpkg-query -L vostrane >"$work/files"
for path in /usr/bin/vostrane /usr/share/applications/vostrane.desktop \
    /usr/share/metainfo/io.github.vostrane.Vostrane.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/vostrane.svg \
    /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/vostrane.png \
    /usr/share/man/man1/vostrane.1.gz; do
    grep -qxF "$path" "$work/files" || fail "le paquet n'installe pas $path"
done

# No window manager: the window is a child of the root, named and classed by the program itself.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ne démarre pas : $(cat "$work/xvfb.log")"
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb ne donne pas son numéro d'écran"
DISPLAY=:$(cat "$work/display")
export DISPLAY

mkdir -m 700 "$work/home"
env -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/home" /usr/bin/vostrane >"$work/vostrane.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 1 150); do
    window=$(xwininfo -root -tree | grep '"Vostrane": ("vostrane"' | sed 's/^ *//' || true)
    [[ -n $window ]] && break
    kill -0 "$app_pid" 2>/dev/null || fail "vostrane s'est arrêté : $(cat "$work/vostrane.log")"
    sleep 0.2
done
[[ -n $window ]] || fail "aucune fenêtre « Vostrane » en 30 s"
window_id=$(awk '{print $1}' <<<"$window")
echo "Fenêtre : $window"

window_pid=$(xprop -id "$window_id" -notype _NET_WM_PID | awk '{print $3}')
[[ $window_pid == "$app_pid" ]] || fail "la fenêtre « Vostrane » est celle du processus $window_pid"
# The icon property opens with the width and height of its first image.
read -r width height < <(xprop -id "$window_id" -notype -f _NET_WM_ICON 32c ' $0 $1\n' \
    _NET_WM_ICON | sed -n 's/^_NET_WM_ICON \([0-9]*\) \([0-9]*\)$/\1 \2/p') || true
[[ ${width:-0} -gt 0 && ${height:-0} -gt 0 ]] || fail "la fenêtre « Vostrane » n'a pas d'icône"
echo "Icône de la fenêtre : ${width}x${height}"

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vostrane >"$work/apt.log" 2>&1 ||
    fail "apt-get purge a échoué : $(cat "$work/apt.log")"
installed=
absent || fail "vostrane est encore installé : $(installed_state)"

# Its files must be gone; a folder may stay only while another package or other files use it.
left=()
while IFS= read -r path; do
    [[ $path == /. ]] && continue
    if [[ -d $path && ! -L $path ]]; then
        if [[ -z $(ls -A "$path") ]] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
            left+=("$path/")
        fi
    elif [[ -e $path || -L $path ]]; then
        left+=("$path")
    fi
done <"$work/files"
[[ ${#left[@]} -eq 0 ]] || fail "restes après la purge : ${left[*]}"
echo "Paquet vérifié : installé, fenêtre « Vostrane » avec son icône, retiré sans reste."
