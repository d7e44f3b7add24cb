#!/usr/bin/env bash
# Installs what is missing, builds the Debian package in build/package and runs lintian on it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

# dpkg-buildpackage writes next to the source tree: build from a copy inside build/package, so
# that nothing lands outside the clone. The copy holds what git would commit, without build/.
version=$(dpkg-parsechangelog --show-field Version)
output=build/package
source_copy=$output/vostrane-$version
rm -rf "$output"
mkdir -p "$source_copy"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' path; do
        if [[ -e "$path" || -L "$path" ]]; then printf '%s\0' "$path"; fi
    done |
    tar --null --files-from=- -cf - | tar -C "$source_copy" -xf -

# Two jobs at most: the machine is shared.
[[ " ${DEB_BUILD_OPTIONS:-} " == *" parallel="* ]] ||
    export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=2"
(cd "$source_copy" && dpkg-buildpackage -us -uc -b)

changes=$output/vostrane_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).changes
# lintian leaves some of its temporary files behind: they stay inside the clone as well.
lintian_tmp=$PWD/$output/lintian-tmp
mkdir -p "$lintian_tmp"
TMPDIR=$lintian_tmp lintian --fail-on error,warning --display-info "$changes"
rm -rf "$lintian_tmp"
echo "Paquet prêt : $(ls "$output"/vostrane_"$version"_*.deb)"
