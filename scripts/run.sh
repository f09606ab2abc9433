#!/usr/bin/env bash
# Builds and runs the application against the embedded demo server.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [[ ! -x build/app/brenvold ]]; then
  echo "The application is not built yet: only the platform layer and tests exist so far."
  exit 0
fi
exec build/app/brenvold "$@"
