#!/usr/bin/env bash
# Installs what is missing, builds the sanitized test builds and runs every test: all suites
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the Qt-free ones, which hold the
# threaded scan and removal, under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOSTRANE_SANITIZE=ON -DVOSTRANE_WERROR=ON -DVOSTRANE_BUILD_TESTS=ON -DVOSTRANE_BUILD_BENCH=ON >/dev/null
cmake --build build/test
# Debian's Qt is not built for ThreadSanitizer: this build leaves the window out.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOSTRANE_TSAN=ON -DVOSTRANE_WITH_QT=OFF -DVOSTRANE_WERROR=ON -DVOSTRANE_BUILD_TESTS=ON >/dev/null
cmake --build build/tsan
(cd build/test && ctest --output-on-failure --timeout 900 "$@")
(cd build/tsan && ctest --output-on-failure --timeout 900 "$@")
