#!/usr/bin/env bash
# Runs a command with the services the integration tests need, and stops them afterwards:
# - a private D-Bus session bus with an unlocked gnome-keyring (Secret Service) for the keychain;
# - the file-share servers (scripts/file-servers.sh): a WebDAV server (which the demo users' accounts
#   open too) and an SMB server on free loopback ports, named to the tests by the BRENVOLD_WEBDAV_*
#   and BRENVOLD_SMB_* variables.
#
#   scripts/with-services.sh [--keyring-only] COMMAND...
#
# --keyring-only starts the bus and the keyring alone (a private keyring for one program run).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/file-servers.sh"
file_servers=1
if [[ "${1:-}" == --keyring-only ]]; then file_servers=0; shift; fi
scratch=$(mktemp -d)
trap 'stop_file_servers; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"

if (( file_servers )); then
  # Each run has passwords of its own.
  secret() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
  webdav_password=$(secret)
  smb_password=$(secret)
  # The demo users' accounts too: the program's tests reach the demo's single-sign-on share.
  mapfile -t demo_accounts < <(demo_webdav_accounts)
  start_webdav_server "$scratch/webdav" "brenvold-test:$webdav_password" "${demo_accounts[@]}"
  start_smb_server "$scratch/smb" brenvold brenvold-test "$smb_password"
  export BRENVOLD_WEBDAV_URL="http://127.0.0.1:$WEBDAV_PORT/dav/"
  export BRENVOLD_WEBDAV_REDIRECT_URL="http://127.0.0.1:$WEBDAV_PORT/moved/"
  export BRENVOLD_WEBDAV_TLS_URL="https://127.0.0.1:$WEBDAV_TLS_PORT/dav/"
  export BRENVOLD_WEBDAV_CA="$WEBDAV_CA"
  export BRENVOLD_WEBDAV_USER=brenvold-test BRENVOLD_WEBDAV_PASSWORD="$webdav_password"
  export BRENVOLD_SMB_URL="smb://127.0.0.1:$SMB_PORT/brenvold"
  export BRENVOLD_SMB_USER=brenvold-test BRENVOLD_SMB_PASSWORD="$smb_password"
fi

export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
# dbus-run-session ends the bus and the keyring daemon when the command exits.
status=0
dbus-run-session -- sh -c '
  printf %s brenvold-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || {
    echo "with-services: gnome-keyring-daemon did not start" >&2; exit 1; }
  export BRENVOLD_SECRET_SERVICE=1
  exec "$@"' sh "$@" 2> >(grep -v "Failed to set fd limit" >&2) || status=$?
exit "$status"
