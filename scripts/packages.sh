#!/usr/bin/env bash
# usage: scripts/packages.sh
#
# Installs the Debian packages the build, the tests and the demo need that are missing (with sudo
# unless run as root). Sourced by the other scripts, which call install_missing_packages. Once all
# are installed, a stamp (build/.packages-stamp) spares the next runs the look at each package until
# the list or the system's packages change.
BRENVOLD_PACKAGES=(
  cmake ninja-build g++ pkg-config git openssl ca-certificates ccache mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsimdjson-dev libicu-dev libcmark-dev libxml2-dev libssl-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libcpp-httplib-dev libsecret-1-dev libsmbclient-dev libedit-dev libplist-dev
  # The SMB check opens Samba's client library at run time.
  libsmbclient
  dbus gnome-keyring samba nginx libnginx-mod-http-dav-ext
  # The style check (scripts/check-style.sh): the first versions that read the standard library's
  # std::source_location.
  clang-format-16 clang-tidy-16
  # The demo server's README shows a session with curl; a test plays it.
  curl
  # A test reads the program's own peak memory from GNU time.
  time
)

install_missing_packages() {
  local stamp=build/.packages-stamp wanted="${BRENVOLD_PACKAGES[*]}" stamped=""
  if [[ -f $stamp && $stamp -nt /var/lib/dpkg/status ]]; then
    read -r stamped <"$stamp" || true
    [[ "$stamped" != "$wanted" ]] || return 0
  fi
  # One look at all of them.
  local -A installed=()
  local name status
  while read -r name status; do
    [[ "$status" != "install ok installed" ]] || installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${BRENVOLD_PACKAGES[@]}" 2>/dev/null || true)
  local missing=() p
  for p in "${BRENVOLD_PACKAGES[@]}"; do
    [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  mkdir -p "$(dirname "$stamp")"
  printf '%s\n' "$wanted" >"$stamp"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
  fi
  if (($#)); then
    echo "packages.sh: unknown option $1 (it takes none; --help)" >&2
    exit 2
  fi
  set -euo pipefail
  cd "$(dirname "$0")/.."
  install_missing_packages
fi
