// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/TransportSecurity.h"

#include <arpa/inet.h>

#include <mutex>

namespace platform {
namespace {

// Judges whether a URL may be loaded and holds one CA file path for the whole process. check()
// tests the scheme, then the host, then plain http, and the first failure is the answer. The path
// and its mutex are statics made on first use; both accessors take the lock, and readers get a
// copy.
std::mutex& caMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& caSlot() {
  static std::optional<std::string> path;
  return path;
}

}  // namespace

void TransportSecurity::setCaFile(std::optional<std::string> path) {
  std::lock_guard lock(caMutex());
  caSlot() = std::move(path);
}

std::optional<std::string> TransportSecurity::caFile() {
  std::lock_guard lock(caMutex());
  return caSlot();
}

bool TransportSecurity::isLoopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::optional<NetworkError> TransportSecurity::check(const URL& url) {
  const auto& scheme = url.scheme();
  if (!scheme || (*scheme != "http" && *scheme != "https")) {
    return NetworkError(NetworkError::Kind::unsupportedURL, "only http and https are loaded: " + url.absoluteString());
  }
  if (!url.host() || url.host()->empty()) {
    return NetworkError(NetworkError::Kind::badURL, "no host: " + url.absoluteString());
  }
  if (*scheme == "http" && !isLoopbackHost(*url.host())) {
    return NetworkError(NetworkError::Kind::insecureHttpRefused, "plain http to " + *url.host());
  }
  return std::nullopt;
}

}  // namespace platform
