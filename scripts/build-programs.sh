# Builds the program and the demo server. Sourced by run.sh and journey.sh.

# Builds `brenvold` and `brenvold-demo-server` into the folder $1 (RelWithDebInfo). The build tool
# speaks only when it has something to say: its "no work to do" and the look for new source files
# that it takes at every run are left out. Its progress shows line by line as it comes, also where
# the output is no terminal.
build_programs() {
  local dir=$1
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" --target brenvold brenvold-demo-server -j 3 |
    { grep --line-buffered -v -e '^ninja: no work to do\.$' \
        -e '^\[0/[0-9]*\] Re-checking globbed directories\.\.\.$' || true; }
}
