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

# Until the application exists: take BrenvoldKit and the older client on a tour of the demo server. Each
# step starts the demo server in-process on a free loopback port with the shipped data folder,
# calls the framework's facades against it and checks the answers against that data.
echo "The application is not built yet: touring the demo organisation server with BrenvoldKit."
echo "(Run build/tools/demo-server/brenvold-demo-server to keep a demo server running.)"
exec build/tools/demo-server/demo_server_lib_tests --gtest_filter='KitTour.*:InvitationTour.*:OlderClientTourTest.*'
