#!/usr/bin/env bash
# Builds the application and runs it against the demo server on a free loopback port: interactive
# on a terminal, else the shipped journey scripts/journeys/01-tablet-compliance.txt on a tablet,
# printing each screen. The file shares that the demo server assigns are served for real: a WebDAV
# server that the demo users' passwords open (their single sign-on) and an SMB server with the
# account the configuration names, each on a free loopback port (scripts/file-servers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/file-servers.sh
install_missing_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brenvold brenvold-demo-server -j 3

data_home="$(mktemp -d)"
server_log="$data_home/demo-server.log"
server_pid=""
trap 'kill "$server_pid" 2>/dev/null || true; stop_file_servers; rm -rf "$data_home"' EXIT

demo_users=(emma.employee rick.reviewer tara.teacher sam.student sofia.student simon.student sarah.student
            paul.pending pia.pending)
webdav_accounts=()
for user in "${demo_users[@]}"; do webdav_accounts+=("$user:demo-${user%%.*}-2024"); done
start_webdav_server "$data_home/webdav" "${webdav_accounts[@]}"
# The account of the SMB share in tools/demo-server/data/filesConfigurations.json.
start_smb_server "$data_home/smb" classes demo-share demo-share-password
file_share_args=(--webdav-share "http://127.0.0.1:$WEBDAV_PORT/dav/" --smb-share "smb://127.0.0.1:$SMB_PORT/classes")
if [[ -t 0 ]]; then
  # No unbound tablet is handed out at login: the user stays unenrolled and can log out from the menu.
  server_args=(--fault 'status=404@GET /brenvold/api/v1/devices/unbounded')
  program_args=()
else
  # The organisation names no single-sign-on provider, so the journey logs in with a password; the
  # enrolment lookup binds the demo's unbound tablet to the user.
  server_args=(--fault 'status=404@GET /brenvold/api/v1/settings/customLoginSettings')
  program_args=(--device tablet --script scripts/journeys/01-tablet-compliance.txt)
fi
build/tools/demo-server/brenvold-demo-server --port 0 "${server_args[@]}" "${file_share_args[@]}" >"$server_log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^Demo organisation server at ' "$server_log" && break
  sleep 0.1
done
server_url="$(sed -n 's/^Demo organisation server at //p' "$server_log" | head -n 1)"
[[ -n "$server_url" ]] || { echo "the demo server did not start:" >&2; cat "$server_log" >&2; exit 1; }

# The demo keeps its passwords in memory: no keyring is needed.
export BRENVOLD_KEYCHAIN="${BRENVOLD_KEYCHAIN:-memory}"
args=(--server "$server_url" --data-home "$data_home")
build/app/brenvold "${args[@]}" "${program_args[@]}" "$@"
