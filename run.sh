#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts Vostrane.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target vostrane
exec build/release/app/vostrane
