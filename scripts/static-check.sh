#!/usr/bin/env bash
# Fails when clang-tidy finds a fault (.clang-tidy says which checks) in a C++ source of the
# program; the tests and benchmarks are left out. Uses the compile commands of its own build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${STATIC_CHECK_PACKAGES[@]}"
cmake -S . -B build/static-check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The generated sources (Qt's moc) exist once the build has made them.
cmake --build build/static-check >/dev/null
mapfile -t sources < <(git ls-files 'app/*.cpp' 'ui/*.cpp' 'core/*.cpp' 'digest/*.cpp' 'platform/*.cpp')
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p build/static-check --quiet
echo "Analyse statique : ${#sources[@]} fichiers sans défaut."
