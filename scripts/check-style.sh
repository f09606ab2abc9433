#!/usr/bin/env bash
# usage: scripts/check-style.sh
#
# Checks the code's style: every C++ file against .clang-format, and the C++ sources a change
# touches against .clang-tidy's checks. The change is BASE..HEAD (BASE defaults to HEAD's first
# parent, so a merge checks what it brings); without that commit (a shallow clone) only the format
# is checked. ALL=1 checks every source instead of the change's (about 25 minutes on 8 cores).
# Fails on the first finding. FIX=1 formats the files in place instead. JOBS=N runs N checks at once
# (default: all processors).
set -euo pipefail
for argument; do
  if [[ "$argument" == --help || "$argument" == -h ]]; then
    sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
  fi
done
if (($#)); then
  if [[ "$1" == -* ]]; then what="unknown option $1"; else what="no arguments are taken ($1)"; fi
  echo "check-style.sh: $what; FIX=1, ALL=1, BASE=COMMIT and JOBS=N say what it does (--help)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."

mapfile -t all < <(git ls-files '*.cpp' '*.h')
if [[ ${FIX:-0} == 1 ]]; then
  clang-format-16 -i "${all[@]}"
  exit 0
fi
echo "== format =="
clang-format-16 --dry-run -Werror "${all[@]}"

base=${BASE:-HEAD~1}
if [[ ${ALL:-0} == 1 ]]; then
  mapfile -t changed < <(git ls-files '*.cpp' | grep -v '/fuzz/')
elif git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" HEAD -- '*.cpp' | grep -v '/fuzz/' || true)
else
  echo "== tidy: no $base to compare with, skipped =="
  exit 0
fi
echo "== tidy: ${#changed[@]} changed sources =="
((${#changed[@]})) || exit 0
# A compile database of the sources one by one as they are written (the build compiles them in
# unity batches, after precompiled headers).
dir=build-tidy
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENVOLD_UNITY_BATCH=1 -DBRENVOLD_PCH=OFF \
  -DBRENVOLD_BENCH=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# clang-tidy ends each source with the count of the warnings it kept to itself (from headers that
# are not checked): "N warnings generated." is left out, its findings stay.
{ printf '%s\n' "${changed[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy-16 -p "$dir" --quiet 2>&1 1>&3 3>&- |
    { grep -v -E '^[0-9]+ warnings? generated\.$' || true; } >&2; } 3>&1
