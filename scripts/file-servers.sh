#!/usr/bin/env bash
# usage: source scripts/file-servers.sh (in bash)
#
# The file-share servers that the tests (scripts/with-services.sh) and the demo (scripts/run.sh)
# check shares against, each on a free loopback port: nginx with its WebDAV extension module
# (PROPFIND) and Samba's smbd. Both run as an unprivileged user: the caller, or "nobody" when the
# caller is root. Sourced by those scripts (bash).
#
#   start_webdav_server DIR USER:PASSWORD...   sets WEBDAV_PORT, WEBDAV_TLS_PORT, WEBDAV_CA
#       http://127.0.0.1:$WEBDAV_PORT/dav/ needs one of the users (Basic authentication);
#       /moved/ redirects there; https://127.0.0.1:$WEBDAV_TLS_PORT/dav/ serves the same folder
#       with a certificate of its own (the PEM file $WEBDAV_CA), not trusted by the system.
#   start_smb_server DIR SHARE USER PASSWORD [OTHER_SHARE [CLOSED_SHARE]]    sets SMB_PORT
#       smb://127.0.0.1:$SMB_PORT/SHARE opens for USER with PASSWORD only, and so does OTHER_SHARE
#       (the same folder); CLOSED_SHARE opens for nobody.
#   stop_file_servers                           stops whatever was started
#   demo_webdav_accounts                        the demo users' WebDAV accounts (USER:PASSWORD lines)
# A failure prints what went wrong and returns non-zero.

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
  fi
  echo "$(basename "$0"): sourced by scripts/with-services.sh and scripts/run.sh, not run (--help says what it offers)" >&2
  exit 2
fi

file_server_pids=()

# The demo users' WebDAV accounts, "user:password" one per line: their demo passwords
# (tools/demo-server/data/users.json) open the demo's WebDAV share, which they reach by single sign-on.
demo_webdav_accounts() {
  local user
  for user in emma.employee rick.reviewer tara.teacher sam.student sofia.student simon.student sarah.student \
              paul.pending pia.pending; do
    echo "$user:demo-${user%%.*}-2024"
  done
}

# Runs a command as the servers' user.
as_server_user() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

# Replaces the (background) shell it runs in with the server `command`: $! is then the server's own
# pid. The server runs in a session of its own, out of the terminal's reach, so that a key's signal
# (Ctrl-C) goes to the program in the front only; it is ended (SIGTERM) when the script that started
# it ends, however that ends.
exec_server() {
  exec setsid setpriv --pdeathsig TERM -- "$@"
}

# exec_server as the servers' user.
exec_as_server_user() {
  if [[ $(id -u) -eq 0 ]]; then
    exec setsid setpriv --pdeathsig TERM --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  fi
  exec_server "$@"
}

server_user() { if [[ $(id -u) -eq 0 ]]; then echo nobody; else id -un; fi; }

# A folder the servers' user owns, reachable through its parents.
server_folder() {
  mkdir -p "$1"
  chmod 711 "$(dirname "$1")"
  [[ $(id -u) -ne 0 ]] || chown nobody:nogroup "$1"
  chmod 700 "$1"
}

# A loopback TCP port that nothing answers on now (binding it may still race; callers retry).
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return 0; }
  done
  return 1
}

stop_file_servers() {
  local pid
  for pid in "${file_server_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  file_server_pids=()
}

start_webdav_server() {
  local dir=$1
  shift
  command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || {
    echo "file-servers: nginx is not installed (scripts/packages.sh)" >&2; return 1; }
  [[ -f /usr/lib/nginx/modules/ngx_http_dav_ext_module.so ]] || {
    echo "file-servers: nginx's WebDAV extension module is not installed (libnginx-mod-http-dav-ext)" >&2; return 1; }
  server_folder "$dir"
  as_server_user mkdir -p "$dir/dav" "$dir/tmp" "$dir/logs"
  local pair htpasswd=""
  for pair in "$@"; do
    htpasswd+="${pair%%:*}:$(printf '%s' "${pair#*:}" | openssl passwd -apr1 -stdin)"$'\n'
  done
  printf '%s' "$htpasswd" | as_server_user tee "$dir/htpasswd" >/dev/null
  as_server_user openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null || {
    echo "file-servers: openssl could not make the WebDAV server's certificate" >&2; return 1; }
  echo "Hello from the WebDAV share" | as_server_user tee "$dir/dav/hello.txt" >/dev/null

  local attempt port tls pid
  for attempt in 1 2 3 4 5; do
    port=$(free_port) && tls=$(free_port) || break
    [[ $port != "$tls" ]] || continue
    local dav="root $dir; auth_basic \"Brenvold file shares\"; auth_basic_user_file $dir/htpasswd;
               dav_ext_methods PROPFIND OPTIONS;"
    as_server_user tee "$dir/nginx.conf" >/dev/null <<CONF
load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
daemon off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/logs/error.log;
events { worker_connections 256; }
http {
  access_log $dir/logs/access.log;
  client_body_temp_path $dir/tmp/body; proxy_temp_path $dir/tmp/proxy; fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi; scgi_temp_path $dir/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    location /dav/ { $dav }
    location /moved/ { return 301 http://127.0.0.1:$port/dav/; }
  }
  server {
    listen 127.0.0.1:$tls ssl;
    ssl_certificate $dir/cert.pem;
    ssl_certificate_key $dir/key.pem;
    location /dav/ { $dav }
  }
}
CONF
    rm -f "$dir/nginx.pid"
    exec_as_server_user /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" \
      </dev/null >"$dir/logs/stdout" 2>&1 &
    pid=$!
    # nginx writes its pid file once its ports are bound; it gives up on a taken port.
    for _ in $(seq 200); do
      [[ -s $dir/nginx.pid ]] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.025
    done
    if [[ -s $dir/nginx.pid ]] && kill -0 "$pid" 2>/dev/null; then
      file_server_pids+=("$pid")
      WEBDAV_PORT=$port WEBDAV_TLS_PORT=$tls WEBDAV_CA=$dir/cert.pem
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -q "Address already in use" "$dir/logs/error.log" 2>/dev/null || break
  done
  echo "file-servers: the WebDAV server (nginx) did not start:" >&2
  cat "$dir/logs/error.log" "$dir/logs/stdout" >&2 2>/dev/null || true
  return 1
}

# A read-only section of the share folder named $2 in $1's smb.conf, which the servers' own user
# may open ($3 "valid") or may not ("invalid").
smb_share() {
  as_server_user tee -a "$1/smb.conf" >/dev/null <<CONF

[$2]
  path = $1/share
  read only = yes
  $3 users = $(server_user)
CONF
}

start_smb_server() {
  local dir=$1 share=$2 user=$3 password=$4 other_share=${5:-} closed_share=${6:-}
  [[ -x /usr/sbin/smbd ]] || { echo "file-servers: smbd is not installed (package samba)" >&2; return 1; }
  server_folder "$dir"
  as_server_user mkdir -p "$dir"/{lock,state,cache,private,run,ncalrpc,log,share}
  as_server_user chmod 700 "$dir/private"
  echo "Hello from the SMB share" | as_server_user tee "$dir/share/hello.txt" >/dev/null
  # The share's account name maps to the servers' own user, whose password database is private.
  echo "$(server_user) = $user" | as_server_user tee "$dir/users.map" >/dev/null

  local attempt port pid
  for attempt in 1 2 3 4 5; do
    port=$(free_port) || break
    as_server_user tee "$dir/smb.conf" >/dev/null <<CONF
[global]
  server role = standalone server
  netbios name = BRENVOLDSMB
  workgroup = WORKGROUP
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  pid directory = $dir/run
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log/log.%m
  passdb backend = tdbsam:$dir/private/passdb.tdb
  username map = $dir/users.map
  usershare path =
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  map to guest = Never
CONF
    smb_share "$dir" "$share" valid
    [[ -z $other_share ]] || smb_share "$dir" "$other_share" valid
    [[ -z $closed_share ]] || smb_share "$dir" "$closed_share" invalid
    as_server_user testparm -s "$dir/smb.conf" >/dev/null 2>&1 || {
      echo "file-servers: smb.conf does not read:" >&2; testparm -s "$dir/smb.conf" >&2 || true; return 1; }
    if [[ $attempt -eq 1 ]]; then
      printf '%s\n%s\n' "$password" "$password" |
        as_server_user pdbedit -s "$dir/smb.conf" -a -u "$(server_user)" -t >/dev/null 2>&1 || {
        echo "file-servers: the SMB account could not be made" >&2; return 1; }
    fi
    : >"$dir/smbd.out"
    [[ $(id -u) -ne 0 ]] || chown nobody:nogroup "$dir/smbd.out"
    # In the session exec_as_server_user gives it: smbd makes none of its own.
    exec_as_server_user /usr/sbin/smbd --foreground --no-process-group --debug-stdout -d 2 -s "$dir/smb.conf" \
      </dev/null >"$dir/smbd.out" 2>&1 &
    pid=$!
    for _ in $(seq 400); do
      grep -q "waiting for connections" "$dir/smbd.out" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.025
    done
    if grep -q "waiting for connections" "$dir/smbd.out" && ! grep -q "open_socket_in failed" "$dir/smbd.out" &&
       kill -0 "$pid" 2>/dev/null; then
      file_server_pids+=("$pid")
      SMB_PORT=$port
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -q "open_socket_in failed" "$dir/smbd.out" || break
  done
  echo "file-servers: the SMB server (smbd) did not start:" >&2
  tail -n 20 "$dir/smbd.out" >&2 2>/dev/null || true
  return 1
}
