#!/usr/bin/env bash
# Runs a command with the services the integration tests need, and stops them afterwards:
# a private D-Bus session bus with an unlocked gnome-keyring (Secret Service) for the keychain.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
# dbus-run-session ends the bus and the keyring daemon when the command exits.
exec dbus-run-session -- sh -c '
  printf %s brenvold-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || {
    echo "with-services: gnome-keyring-daemon did not start" >&2; exit 1; }
  export BRENVOLD_SECRET_SERVICE=1
  exec "$@"' sh "$@" 2> >(grep -v "Failed to set fd limit" >&2)
