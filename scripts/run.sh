#!/usr/bin/env bash
# usage: scripts/run.sh [--setup NAME] [--built DIR] [PROGRAM OPTION]...
#
# Builds the program brenvold and the demo organisation server, starts the server on a free
# loopback port and runs the program against it.
#
# On a terminal the program is interactive, in the organisation set-up NAME (asked for when not
# given; README.md "Running the program interactively" tours each):
#   sso         single sign-on through the demo identity provider, any demo user (the default)
#   password    user name and password: any demo user; paul and pia get terms of use at login
#   tablet      user name and password on a tablet that the enrolment lookup binds to the user who
#               logs in (emma: compliance asks for an app)
#   sso-tablet  single sign-on on such a tablet (a student: the organisation's file shares)
#   shared-tablet
#               the demo's shared tablet, nobody signed in: a user signs in with name and password,
#               the tablet is set up for them, and they log out from the device for the next
#   invitation  ivy.invited's invitation link (printed before the start) sets her password
# Without a terminal it runs the journey scripts/journeys/01-tablet-compliance.txt on a tablet,
# printing each screen, and ends with a line saying whether the journey passed; a set-up needs one.
#
# Options:
#   --setup NAME  the set-up on a terminal
#   --built DIR   run the programs already built in DIR: nothing is installed or built
#   --help        print this and exit
# Other options go to the program (build/app/brenvold --help lists them), e.g. --device tablet
# (tara's education section shows on a tablet) or --verbose.
#
# On an enrolled tablet (set-ups tablet, sso-tablet and shared-tablet) the file shares that the
# demo server assigns are served for real: a WebDAV server that the demo users' passwords open (their
# single sign-on) and an SMB server with the account the configuration names, each on a free
# loopback port (scripts/file-servers.sh). The servers end with this script; Ctrl-C reaches the program only.
set -euo pipefail
cd "$(dirname "$0")/.."

for argument; do
  if [[ "$argument" == --help || "$argument" == -h ]]; then
    sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
  fi
done
setups="sso, password, tablet, sso-tablet, shared-tablet, invitation"
setup=""
built=""
while (($#)); do
  case "$1" in
    --setup) (($# >= 2)) || { echo "run.sh: --setup needs a name ($setups)" >&2; exit 2; }
             setup=$2; shift 2 ;;
    --built) (($# >= 2)) || { echo "run.sh: --built needs a build folder" >&2; exit 2; }
             built=$2; shift 2 ;;
    *) break ;;
  esac
done
case "$setup" in
  "" | sso | password | tablet | sso-tablet | shared-tablet | invitation) ;;
  *) echo "run.sh: unknown set-up $setup ($setups)" >&2; exit 2 ;;
esac
source scripts/file-servers.sh
if [[ -z "$built" ]]; then
  source scripts/packages.sh
  source scripts/build-programs.sh
  install_missing_packages
  build_programs build
  built=build
fi
# The program's options are checked before anything is asked or started: the program refuses a
# wrong one (and says which) as it reads them, before it would print its help. Its hint names the
# program as it is found here.
if ! refusal=$("$built/app/brenvold" "$@" --help 2>&1 >/dev/null); then
  printf '%s\n' "${refusal//\"brenvold --help\"/\"$built/app/brenvold --help\" or \"scripts/run.sh --help\"}" >&2
  exit 2
fi

interactive=false
[[ -t 0 && -t 1 ]] && interactive=true
if $interactive && [[ -z "$setup" ]]; then
  echo "Which organisation set-up?"
  echo "  1) sso         single sign-on, any demo user (default)"
  echo "  2) password    user name and password, any demo user; paul and pia get terms of use"
  echo "  3) tablet      emma on a tablet that the enrolment binds to her; compliance asks for an app"
  echo "  4) sso-tablet  single sign-on on such a tablet; a student sees the organisation's file shares"
  echo "  5) shared-tablet"
  echo "                 the demo's shared tablet: a user signs in, then logs out from the device for the next"
  echo "  6) invitation  ivy.invited opens her invitation link and sets her password"
  while [[ -z "$setup" ]]; do
    read -r -p "Set-up [1]: " answer || { echo; exit 2; }
    case "${answer:-1}" in
      1 | sso) setup=sso ;;
      2 | password) setup=password ;;
      3 | tablet) setup=tablet ;;
      4 | sso-tablet) setup=sso-tablet ;;
      5 | shared-tablet) setup=shared-tablet ;;
      6 | invitation) setup=invitation ;;
      *) echo "No set-up \"$answer\": answer with a number from 1 to 6 or a set-up's name." ;;
    esac
  done
fi
if ! $interactive; then
  if [[ -n "$setup" ]]; then
    echo "run.sh: the set-up $setup is played on a terminal (standard input and output);" \
         "without one, run.sh runs the journey 01-tablet-compliance" >&2
    exit 2
  fi
  setup=journey
fi


scratch="$(mktemp -d)"
server_log="$scratch/demo-server.log"
server_pid=""
trap 'kill "$server_pid" 2>/dev/null || true; stop_file_servers; rm -rf "$scratch"' EXIT

# The organisation's file shares go to enrolled devices only: their servers run for the set-ups
# of an enrolled tablet.
file_share_args=()
if [[ "$setup" == tablet || "$setup" == sso-tablet || "$setup" == shared-tablet ]]; then
  mapfile -t webdav_accounts < <(demo_webdav_accounts)
  start_webdav_server "$scratch/webdav" "${webdav_accounts[@]}" >/dev/null
  # The account of the SMB share in tools/demo-server/data/filesConfigurations.json.
  start_smb_server "$scratch/smb" classes demo-share demo-share-password >/dev/null
  file_share_args=(--webdav-share "http://127.0.0.1:$WEBDAV_PORT/dav/" --smb-share "smb://127.0.0.1:$SMB_PORT/classes")
fi

# What each set-up asks of the demo server and of the program.
no_single_sign_on='status=404@GET /brenvold/api/v1/settings/customLoginSettings'
# No unbound tablet is handed out at login: the device stays unenrolled and the menu offers the logout.
no_unbound_tablet='status=404@GET /brenvold/api/v1/devices/unbounded'
program_args=()
case "$setup" in
  sso) server_args=(--fault "$no_unbound_tablet") ;;
  password) server_args=(--fault "$no_single_sign_on" --fault "$no_unbound_tablet") ;;
  tablet)
    server_args=(--fault "$no_single_sign_on")
    program_args=(--device tablet)
    ;;
  sso-tablet)
    server_args=()
    program_args=(--device tablet)
    ;;
  shared-tablet)
    # The tablet's managed configuration (written below) names it; its users sign in with a password.
    server_args=(--fault "$no_single_sign_on")
    program_args=(--device tablet)
    ;;
  invitation)
    server_args=(--fault "$no_single_sign_on" --fault "$no_unbound_tablet")
    program_args=(--invitation-host 127.0.0.1)
    ;;
  journey)
    # The organisation names no single-sign-on provider, so the journey logs in with a password; the
    # enrolment lookup binds the demo's unbound tablet to the user.
    server_args=(--fault "$no_single_sign_on")
    program_args=(--device tablet --script scripts/journeys/01-tablet-compliance.txt)
    ;;
esac
exec_server "$built/tools/demo-server/brenvold-demo-server" --port 0 "${server_args[@]}" "${file_share_args[@]}" \
  >"$server_log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^Demo organisation server at ' "$server_log" && break
  sleep 0.1
done
server_url="$(sed -n 's/^Demo organisation server at //p' "$server_log" | head -n 1)"
[[ -n "$server_url" ]] || { echo "the demo server did not start:" >&2; cat "$server_log" >&2; exit 1; }

if [[ "$setup" == invitation ]]; then
  # The demo server hands out the link of the invited user.
  port="${server_url##*:}"
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET /demo/invitations/0b000000-0000-4000-8000-000000000009/link HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  link="$(sed -n 's/.*"link" *: *"\([^"]*\)".*/\1/p' <&3)"
  exec 3<&-
  echo "Ivy's invitation link: after \"tap Agree\", type"
  echo "  open $link"
fi
case "$setup" in
  sso | sso-tablet) echo "Set-up $setup: tap Agree, tap Next, tap Login with School account, tap Sign in as NAME." ;;
  password | tablet) echo "Set-up $setup: tap Agree, tap Next, type \"User name or e-mail\" NAME\\n, type Password PASSWORD\\n (passwords: tools/demo-server/README.md)." ;;
  shared-tablet) echo "Set-up $setup: tap Agree, type \"User name or e-mail\" NAME\\n, type Password PASSWORD\\n (passwords: tools/demo-server/README.md)." ;;
esac

# The demo keeps its passwords in memory: no keyring is needed.
export BRENVOLD_KEYCHAIN="${BRENVOLD_KEYCHAIN:-memory}"
# A folder of its own: the program takes the permissions of others off its data folder, and the file
# servers (running as another user when run.sh runs as root) must still reach theirs in the scratch folder.
args=(--server "$server_url" --data-home "$scratch/home")
if [[ "$setup" == shared-tablet ]]; then
  # What device management puts on the shared tablet: its server, its uuid and its key
  # (tools/demo-server/data/devices.json), in the data folder's settings, for its owner alone.
  (
    umask 077
    mkdir -p "$scratch/home/defaults"
    cat >"$scratch/home/defaults/standard.json" <<EOF
{"version": 1, "values": {"com.apple.configuration.managed": {"type": "dictionary", "value": {
  "serverUrl": {"type": "string", "value": "$server_url"},
  "deviceUuid": {"type": "string", "value": "12000000-0000-4000-8000-000000000007"},
  "devicePassword": {"type": "string", "value": "demo-device-key-7"}}}}}
EOF
  )
fi
if [[ "$setup" == journey ]]; then
  # The journey ran to its end when the program echoed its last command: an option that ends the
  # program before it (--version) leaves it unrun.
  last_command="$(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' scripts/journeys/01-tablet-compliance.txt | tail -n 1)"
  status=0
  "$built/app/brenvold" "${args[@]}" "${program_args[@]}" "$@" | tee "$scratch/journey.out" || status=$?
  if ((status == 2)); then
    # The program refused its options (it said which) and ran nothing.
    exit 2
  elif ((status != 0)); then
    echo "journey 01-tablet-compliance: FAILED (the lines starting with \"!\" above say where)"
  elif ! grep -qxF -- "> $last_command" "$scratch/journey.out"; then
    echo "journey 01-tablet-compliance: did not run (the program ended before its end)"
    status=1
  else
    echo "journey 01-tablet-compliance: passed"
  fi
  exit "$status"
fi
"$built/app/brenvold" "${args[@]}" "${program_args[@]}" "$@"
