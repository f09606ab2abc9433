#!/usr/bin/env bash
# Builds everything and runs all tests: once normally, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs the Debian packages that are missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing_packages

jobs=$(nproc)

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  scripts/with-services.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== build and test =="
build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== build and test under sanitizers =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRENVOLD_SANITIZE=ON
