#!/usr/bin/env bash
# usage: source scripts/build-programs.sh (in bash), then build_programs DIR
#
# Builds the program and the demo server. Sourced by run.sh and journey.sh.

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
  fi
  echo "$(basename "$0"): sourced by scripts/run.sh and scripts/journey.sh, not run (--help says what it offers)" >&2
  exit 2
fi

# Builds `brenvold` and `brenvold-demo-server` into the folder $1 (RelWithDebInfo). The build is
# configured only where it is not yet (the build tool configures it anew itself when a CMakeLists.txt
# changed). The build tool speaks only when it has something to say: its "no work to do" and the
# look for new source files that it takes at every run are left out. Its progress shows line by line
# as it comes, also where the output is no terminal.
build_programs() {
  local dir=$1
  if [[ ! -f $dir/build.ninja ]] || ! grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$dir/CMakeCache.txt" 2>/dev/null; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$dir" --target brenvold brenvold-demo-server -j 3 |
    { grep --line-buffered -v -e '^ninja: no work to do\.$' \
        -e '^\[0/[0-9]*\] Re-checking globbed directories\.\.\.$' || true; }
}
