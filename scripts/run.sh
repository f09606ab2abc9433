#!/usr/bin/env bash
# Builds and runs the application against the embedded demo server.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [[ -x build/app/brenvold ]]; then
  exec build/app/brenvold "$@"
fi

# Until the application exists: start the demo organisation server and take the framework on a
# tour of it (every facade against an in-process demo server, checked against the data folder).
echo "The application is not built yet: touring the demo organisation server with BrenvoldKit."
server_log=$(mktemp)
build/tools/demo-server/brenvold-demo-server --port 0 >"$server_log" 2>/dev/null &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$server_log"' EXIT
for _ in $(seq 50); do
  grep -q '^port ' "$server_log" && break
  sleep 0.1
done
head -n 1 "$server_log"
build/tools/demo-server/demo_server_lib_tests --gtest_filter='KitTour.*' --gtest_brief=1
