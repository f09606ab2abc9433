#!/usr/bin/env bash
# usage: scripts/with-services.sh [--keyring-only] COMMAND...
#
# Runs a command with the services the integration tests need, and stops them afterwards:
# - a private D-Bus session bus with an unlocked gnome-keyring (Secret Service) for the keychain;
# - the file-share servers (scripts/file-servers.sh): a WebDAV server (which the demo users' accounts
#   open too) and an SMB server on free loopback ports, named to the tests by the BRENVOLD_WEBDAV_*
#   and BRENVOLD_SMB_* variables.
#
# --keyring-only starts the bus and the keyring alone (a private keyring for one program run).
# Ends with the command's status; a command that is not found starts nothing (status 127). Whatever
# the command does, what was started for it ends with it.
set -euo pipefail
file_servers=1
while (($#)); do
  case "$1" in
    --help | -h) sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    --keyring-only) file_servers=0; shift ;;
    --) shift; break ;;
    -*) echo "with-services.sh: unknown option $1 (--help)" >&2; exit 2 ;;
    *) break ;;
  esac
done
(($#)) || { echo "with-services.sh: no command to run (--help)" >&2; exit 2; }
command -v -- "$1" >/dev/null || { echo "with-services.sh: $1: command not found" >&2; exit 127; }

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/file-servers.sh"
scratch=$(mktemp -d)
keyring_pid=""
stop_keyring() {
  # It ends with its bus; should it not, it is ended here.
  [[ -s $scratch/keyring.pid ]] && keyring_pid=$(<"$scratch/keyring.pid")
  if [[ -n $keyring_pid && $(cat "/proc/$keyring_pid/comm" 2>/dev/null) == gnome-keyring-d* ]]; then
    kill "$keyring_pid" 2>/dev/null || true
  fi
}
trap 'stop_keyring; stop_file_servers; rm -rf "$scratch"' EXIT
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
  start_smb_server "$scratch/smb" brenvold brenvold-test "$smb_password" brenvold-other brenvold-closed
  export BRENVOLD_WEBDAV_URL="http://127.0.0.1:$WEBDAV_PORT/dav/"
  export BRENVOLD_WEBDAV_REDIRECT_URL="http://127.0.0.1:$WEBDAV_PORT/moved/"
  export BRENVOLD_WEBDAV_TLS_URL="https://127.0.0.1:$WEBDAV_TLS_PORT/dav/"
  export BRENVOLD_WEBDAV_CA="$WEBDAV_CA"
  export BRENVOLD_WEBDAV_USER=brenvold-test BRENVOLD_WEBDAV_PASSWORD="$webdav_password"
  export BRENVOLD_SMB_URL="smb://127.0.0.1:$SMB_PORT/brenvold"
  export BRENVOLD_SMB_OTHER_SHARE=brenvold-other BRENVOLD_SMB_CLOSED_SHARE=brenvold-closed
  export BRENVOLD_SMB_USER=brenvold-test BRENVOLD_SMB_PASSWORD="$smb_password"
fi

export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
# dbus-run-session ends the bus when the command exits, and the keyring with it. The keyring does not
# go into the background by itself and holds none of the caller's streams: its pid is known, and
# nothing it leaves behind keeps the caller's output open. The bus's own lines go to a file (the
# notice that it may not raise its limit of open files is left out); the command's stderr is the
# caller's (descriptor 3 within).
status=0
KEYRING_PID_FILE="$scratch/keyring.pid" dbus-run-session -- sh -c '
  # Started from a subshell that ends at once: the keyring is no child of the command.
  (printf %s brenvold-test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 3>&- &
   echo $! >"$KEYRING_PID_FILE")
  # Ready once it owns its name on the bus (nothing may start another one for it before).
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ] || ! kill -0 "$(cat "$KEYRING_PID_FILE")" 2>/dev/null; then
      echo "with-services: gnome-keyring-daemon did not start" >&3; exit 1
    fi
    sleep 0.025
  done
  unset KEYRING_PID_FILE
  export BRENVOLD_SECRET_SERVICE=1
  exec "$@" 2>&3 3>&-' sh "$@" 3>&2 2>"$scratch/bus.log" || status=$?
grep -v "Failed to set fd limit" "$scratch/bus.log" >&2 || true
exit "$status"
