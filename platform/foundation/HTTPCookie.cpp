// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPCookie.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/foundation/HTTPHeaderFields.h"

namespace platform {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool isIpAddress(std::string_view host) {
  return host.find(':') != std::string_view::npos ||
         std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

std::string defaultPath(const URL& url) {
  const std::string& path = url.percentEncodedPath();
  if (path.empty() || path.front() != '/') return "/";
  auto last = path.rfind('/');
  return last == 0 ? "/" : path.substr(0, last);
}

// Max-Age: delta seconds of any size from `now`; zero or negative is the earliest time. No value
// when the attribute is malformed (it is then ignored).
std::optional<Clock::Wall> expiryFromMaxAge(std::string_view value, Clock::Wall now) {
  bool negative = !value.empty() && value.front() == '-';
  auto digits = value.substr(negative ? 1 : 0);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (negative || digits.find_first_not_of('0') == std::string_view::npos) return Clock::Wall::min();
  const auto headroom = std::chrono::duration_cast<std::chrono::seconds>(Clock::Wall::max() - now).count();
  long long seconds = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  if (ec != std::errc() || seconds >= headroom) return Clock::Wall::max();
  return now + std::chrono::seconds(seconds);
}

// Expires: a date, clamped to the range of a wall time. No value when it cannot be read.
std::optional<Clock::Wall> expiryFromDate(const std::string& value) {
  const time_t t = curl_getdate(value.c_str(), nullptr);
  if (t == -1) return std::nullopt;
  using namespace std::chrono;
  const auto latest = duration_cast<seconds>(Clock::Wall::max().time_since_epoch()).count();
  const auto earliest = duration_cast<seconds>(Clock::Wall::min().time_since_epoch()).count();
  if (t > latest) return Clock::Wall::max();
  if (t < earliest) return Clock::Wall::min();
  return Clock::Wall(seconds(t));
}

std::string requestPath(const URL& url) {
  const std::string& path = url.percentEncodedPath();
  return path.empty() ? "/" : path;
}

}  // namespace

std::optional<HTTPCookie> HTTPCookie::fromSetCookie(std::string_view line, const URL& url, Clock::Wall now) {
  if (!url.host() || url.host()->empty() || line.size() > kMaxSetCookieBytes) return std::nullopt;
  const std::string host = lower(*url.host());
  auto semicolon = line.find(';');
  auto pair = line.substr(0, semicolon);
  auto eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  HTTPCookie cookie;
  cookie.name = std::string(trim(pair.substr(0, eq)));
  cookie.value = std::string(trim(pair.substr(eq + 1)));
  if (cookie.name.empty()) return std::nullopt;

  std::optional<std::string> domainAttribute;
  std::optional<std::string> pathAttribute;
  std::optional<Clock::Wall> expires;
  std::optional<Clock::Wall> maxAge;
  std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
  while (!rest.empty()) {
    auto next = rest.find(';');
    auto attribute = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    auto aeq = attribute.find('=');
    std::string name = lower(trim(attribute.substr(0, aeq)));
    std::string value(aeq == std::string_view::npos ? std::string_view() : trim(attribute.substr(aeq + 1)));
    if (name == "expires") {
      if (auto date = expiryFromDate(value)) expires = date;
    } else if (name == "max-age") {
      if (auto date = expiryFromMaxAge(value, now)) maxAge = date;
    } else if (name == "domain") {
      std::string_view d = value;
      if (!d.empty() && d.front() == '.') d.remove_prefix(1);
      if (!d.empty()) domainAttribute = lower(d);
    } else if (name == "path") {
      pathAttribute = !value.empty() && value.front() == '/' ? value : defaultPath(url);
    } else if (name == "secure") {
      cookie.isSecure = true;
    } else if (name == "httponly") {
      cookie.isHTTPOnly = true;
    }
  }

  // A bare top-level name (no dot) is only taken when it is the host itself, and then host-only.
  if (domainAttribute && domainAttribute->find('.') == std::string::npos) {
    if (*domainAttribute != host) return std::nullopt;
    domainAttribute.reset();
  }
  if (domainAttribute) {
    // The host itself or a parent domain of it: the cookie goes to the subdomains as well.
    if (!domainMatches(host, *domainAttribute)) return std::nullopt;
    cookie.domain = *domainAttribute;
    cookie.isHostOnly = false;
  } else {
    cookie.domain = host;
    cookie.isHostOnly = true;
  }
  // A secure cookie set over plain http could overwrite one that an https answer set.
  if (cookie.isSecure && url.scheme() != "https") return std::nullopt;
  cookie.path = pathAttribute.value_or(defaultPath(url));
  cookie.expiresDate = maxAge ? maxAge : expires;
  return cookie;
}

bool HTTPCookie::matches(const URL& url) const {
  if (!url.host()) return false;
  const std::string host = lower(*url.host());
  if (isHostOnly ? host != domain : !domainMatches(host, domain)) return false;
  if (isSecure && url.scheme() != "https") return false;
  std::string path = requestPath(url);
  if (path == this->path) return true;
  return path.starts_with(this->path) && (this->path.back() == '/' || path[this->path.size()] == '/');
}

bool HTTPCookie::domainMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return !isIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace platform
