# Debian packages the build, the tests and the demo need. Sourced by the other scripts.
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
  local missing=()
  for p in "${BRENVOLD_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}
