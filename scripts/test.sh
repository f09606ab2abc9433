#!/usr/bin/env bash
# usage: scripts/test.sh
#
# Builds everything and runs all tests under AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs the Debian packages that are missing first.
#
# One build: the sanitizer build (-O1) runs every test, and a release build would find nothing
# more (same code, same compiler; the release configuration is what scripts/run.sh builds), but for
# the program's own operator new and delete, which the sanitizer's replace: one small test program
# of the build is made without a sanitizer for them (platform/foundation/CMakeLists.txt). Debug
# information is line tables only (-g1): enough for the sanitizers' stack traces. Sources compile
# in unity batches (cmake/BrenvoldModule.cmake), through ccache when it is installed.
# JOBS sets the parallel jobs (default: all processors).
set -euo pipefail
for argument; do
  if [[ "$argument" == --help || "$argument" == -h ]]; then
    sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
  fi
done
if (($#)); then
  if [[ "$1" == -* ]]; then what="unknown option $1"; else what="no arguments are taken ($1)"; fi
  echo "test.sh: $what; JOBS=N sets the parallel jobs (--help)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing_packages

jobs=${JOBS:-$(nproc)}
dir=build-sanitize

echo "== style =="
scripts/check-style.sh

echo "== build and test under sanitizers =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENVOLD_SANITIZE=ON \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build "$dir" -j "$jobs"
scripts/with-services.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs"
