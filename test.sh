#!/usr/bin/env bash
# Installs what is missing, builds the sanitized test build and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOSTRANE_SANITIZE=ON -DVOSTRANE_WERROR=ON -DVOSTRANE_BUILD_TESTS=ON -DVOSTRANE_BUILD_BENCH=ON >/dev/null
cmake --build build/test
cd build/test
ctest --output-on-failure --timeout 900 "$@"
