#!/usr/bin/env bash
# usage: scripts/journey.sh NN [--built DIR]
#
# Runs the shipped journey NN (scripts/journeys/NN-*.txt) by hand: builds the program and the demo
# server, starts the server with the faults the journey asks for, runs each part of the journey in
# order over one data folder (with the options it needs), and says whether it passed.
#
# --built DIR runs the programs already built in DIR: nothing is installed or built.
#
# Journeys whose server must change between their steps (03: the compliance rules, 08: the
# tablet's managed configuration, 09: the server going away, 10: the file shares the school
# assigns), the third part of 02 (the password changed on the server) and the second part of 14
# (a new version released on the server) are played by their tests: ctest --test-dir
# build-sanitize -R JourneyNN (14: StoreJourney). A "{exportFolder}" in a journey is a folder of
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
journeys="$(ls scripts/journeys | cut -c1-2 | sort -u | tr '\n' ' ')"
for argument; do
  if [[ "$argument" == --help || "$argument" == -h ]]; then
    sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"
    echo "Journeys: $journeys"
    exit 0
  fi
done
arguments=("$@")
number=""
built=""
while (($#)); do
  case "$1" in
    --built) (($# >= 2)) && [[ -n "$2" ]] || { echo "journey.sh: --built needs a build folder" >&2; exit 2; }
             built=$2; shift 2 ;;
    -*) echo "journey.sh: unknown option $1 (--help)" >&2; exit 2 ;;
    *) [[ -z "$number" ]] || { echo "journey.sh: one journey at a time, not $number and $1" >&2; exit 2; }
       number=$1; shift ;;
  esac
done
[[ "$number" =~ ^[0-9][0-9]$ ]] || { echo "usage: scripts/journey.sh NN [--built DIR] (NN one of: $journeys)" >&2; exit 2; }

no_single_sign_on='status=404@GET /brenvold/api/v1/settings/customLoginSettings'
no_unbound_tablet='status=404@GET /brenvold/api/v1/devices/unbounded'
program_args=()
prefix=""
case "$number" in
  01) parts=(01-tablet-compliance); server_args=(--fault "$no_single_sign_on"); program_args=(--device tablet) ;;
  02) parts=(02-phone-saved-password-1 02-phone-saved-password-2)
      server_args=(--fault "$no_single_sign_on" --fault "$no_unbound_tablet") ;;
  04) parts=(04-reviewer)
      server_args=(--fault "$no_unbound_tablet"
                   --fault 'status=409@PUT /brenvold/api/v1/apps/0e000000-0000-4000-8000-000000000009/versions/0f000000-0000-4000-8000-000000000092/approve') ;;
  05) parts=(05-terms); server_args=(--fault "$no_single_sign_on" --fault "$no_unbound_tablet") ;;
  06) parts=(06-invitation); server_args=(--fault "$no_single_sign_on" --fault "$no_unbound_tablet")
      program_args=(--invitation-host 127.0.0.1) ;;
  07) parts=(07-single-sign-on); server_args=(--fault "$no_unbound_tablet") ;;
  11) parts=(11-camera); server_args=(--fault "$no_single_sign_on" --fault "$no_unbound_tablet") ;;
  12 | 13)
    # The teacher's tablet, unenrolled; the school's timetable is in UTC.
    if [[ "$number" == 12 ]]; then parts=(12-lesson); else parts=(13-second-teacher); fi
    server_args=(--fault "$no_unbound_tablet"); program_args=(--device tablet); export TZ=UTC ;;
  14) parts=(14-store); server_args=(--fault "$no_single_sign_on"); program_args=(--device tablet) ;;
  03 | 08 | 09)
    echo "journey $number changes the server between its steps; its test plays it:" >&2
    echo "  scripts/with-services.sh ctest --test-dir build-sanitize -R Journey$number (after scripts/test.sh built it)" >&2
    exit 2 ;;
  10)
    echo "journey 10 changes the server between its steps and needs the test services (the WebDAV and SMB" >&2
    echo "servers); its test plays it:" >&2
    echo "  scripts/with-services.sh ctest --test-dir build-sanitize -R Journey10 (after scripts/test.sh built it)" >&2
    exit 2 ;;
  *) echo "scripts/journey.sh: no journey $number" >&2; exit 2 ;;
esac

if [[ -z "$built" ]]; then
  source scripts/packages.sh
  install_missing_packages
fi
keychain=memory
if [[ "$number" == 02 ]]; then
  # The kept password must outlive the program: a private keyring (Secret Service) for the run, its
  # own even inside the test run, whose keyring other tests use (a logout clears the program's items).
  keychain=secret-service
  if [[ -z "${BRENVOLD_JOURNEY_KEYRING:-}" ]]; then
    BRENVOLD_JOURNEY_KEYRING=1 exec scripts/with-services.sh --keyring-only "$0" "${arguments[@]}"
  fi
fi
if [[ -z "$built" ]]; then
  source scripts/build-programs.sh
  build_programs build
  built=build
fi

data_home="$(mktemp -d)"
server_log="$data_home/demo-server.log"
server_pid=""
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$data_home"' EXIT
"$built/tools/demo-server/brenvold-demo-server" --port 0 "${server_args[@]}" >"$server_log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^Demo organisation server at ' "$server_log" && break
  sleep 0.1
done
server_url="$(sed -n 's/^Demo organisation server at //p' "$server_log" | head -n 1)"
[[ -n "$server_url" ]] || { echo "the demo server did not start:" >&2; cat "$server_log" >&2; exit 1; }

if [[ "$number" == 12 || "$number" == 13 ]]; then
  # The system apps' icons from the demo server in place of the public app store.
  program_args+=(--app-store-lookup "$server_url/demo/appstore/lookup")
fi
if [[ "$number" == 06 ]]; then
  # The journey starts on the invitation screen: the link is the demo server's.
  exec 3<>"/dev/tcp/127.0.0.1/${server_url##*:}"
  printf 'GET /demo/invitations/0b000000-0000-4000-8000-000000000009/link HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  link="$(sed -n 's/.*"link" *: *"\([^"]*\)".*/\1/p' <&3)"
  exec 3<&-
  prefix=$'tap Agree\nopen '"$link"$'\n'
fi

if [[ "$keychain" == memory ]]; then export BRENVOLD_KEYCHAIN=memory; else unset BRENVOLD_KEYCHAIN; fi
status=0
for part in "${parts[@]}"; do
  script="$data_home/$part.txt"
  mkdir -p "$data_home/exported"
  { printf '%s' "$prefix"; sed "s|{exportFolder}|$data_home/exported|g" "scripts/journeys/$part.txt"; } >"$script"
  prefix=""
  echo "=== $part"
  "$built/app/brenvold" --server "$server_url" --data-home "$data_home/home" "${program_args[@]}" --script "$script" || { status=$?; break; }
done
if ((status == 0)); then echo "journey $number: passed"; else echo "journey $number: FAILED (the lines starting with \"!\" say where)"; fi
exit "$status"
