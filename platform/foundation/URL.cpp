// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/URL.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URLComponents.h"

namespace platform {
namespace {

bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

/// The bytes that may stand as they are in one part of a URL: the unreserved (ASCII letters and
/// digits, "-", ".", "_", "~"), the sub-delimiters, and the part's own `extra`.
struct ByteSet {
  std::array<bool, 256> holds{};
};

constexpr ByteSet setOf(std::string_view extra) {
  ByteSet set;
  constexpr std::string_view kMarks = "-._~!$&'()*+,;=";
  for (std::size_t c = 0; c < set.holds.size(); ++c) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const char byte = static_cast<char>(c);
    set.holds[c] = alnum || kMarks.find(byte) != std::string_view::npos || extra.find(byte) != std::string_view::npos;
  }
  return set;
}

constexpr ByteSet kQueryOrFragment = setOf(":@/?");
constexpr ByteSet kPath = setOf(":@/");
/// User information, and the address within an IPv6 literal's brackets.
constexpr ByteSet kUserInfo = setOf(":");
constexpr ByteSet kHost = setOf("");

/// Whether every character of `text` is in `set` or is part of a well-formed escape.
bool allowed(std::string_view text, const ByteSet& set) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    } else if (!set.holds[c]) {
      return false;
    }
  }
  return true;
}

bool validScheme(std::string_view s) {
  if (s.empty() || std::isalpha(static_cast<unsigned char>(s[0])) == 0) return false;
  return std::all_of(s.begin(), s.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
  });
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

/// Whether curl's URL parser takes `text`. The last text and verdict of each thread are kept: a list
/// of addresses on a few servers asks once per server in a row.
bool curlTakes(const std::string& text) {
  struct Last {
    std::array<char, 256> text{};
    std::size_t size = 0;
    bool taken = false;
  };
  thread_local Last last;
  if (text.size() == last.size && std::memcmp(text.data(), last.text.data(), text.size()) == 0) return last.taken;
  std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  if (!url) return false;
  const bool taken = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  if (text.size() <= last.text.size()) {
    std::memcpy(last.text.data(), text.data(), text.size());
    last.size = text.size();
    last.taken = taken;
  }
  return taken;
}

struct Authority {
  std::optional<std::string> userInfo;
  std::string host;
  std::optional<int> port;
};

/// Splits and checks an authority with curl's URL parser (host syntax, IPv6 literals, port); its parts
/// go into `into` where one is given. False where it does not read.
bool parseAuthority(std::string_view authority, std::string_view scheme, Authority* into) {
  std::string_view hostPort = authority;
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    auto info = authority.substr(0, at);
    if (!allowed(info, kUserInfo)) return false;
    if (into) into->userInfo = std::string(info);
    hostPort = authority.substr(at + 1);
  }
  // Port: digits after the last ":" that is not inside an IPv6 literal.
  std::string_view host = hostPort;
  auto colon = hostPort.rfind(':');
  auto bracket = hostPort.rfind(']');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    auto digits = hostPort.substr(colon + 1);
    host = hostPort.substr(0, colon);
    if (!digits.empty()) {
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
      int port = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      if (ec != std::errc() || end != digits.data() + digits.size() || port > 65535) return false;
      if (into) into->port = port;
    }
  }
  if (host.empty()) return true;
  if (host.front() == '[') {
    if (host.back() != ']' || !allowed(host.substr(1, host.size() - 2), kUserInfo)) return false;
  } else if (!allowed(host, kHost)) {
    return false;
  }
  // Asked in a text of the thread's own, which keeps its room from one address to the next.
  thread_local std::string asked;
  asked.assign(scheme).append("://").append(host).append("/");
  if (!curlTakes(asked)) return false;
  if (into) into->host = lower(std::string(host.front() == '[' ? host.substr(1, host.size() - 2) : host));
  return true;
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
  Parts url;
  if (!read(text, &url)) return std::nullopt;
  url.text = std::string(text);
  return URL(std::make_shared<const Parts>(std::move(url)));
}

std::optional<URL> URL::fromString(std::string&& text) {
  Parts url;
  if (!read(text, &url)) return std::nullopt;
  url.text = std::move(text);
  return URL(std::make_shared<const Parts>(std::move(url)));
}

bool URL::parses(std::string_view text) { return read(text, nullptr); }

bool URL::read(std::string_view text, Parts* into) {
  if (text.empty()) return false;
  // Where a part of `text` starts, as the spans of the parts count.
  const auto at = [&](std::string_view part) { return static_cast<std::size_t>(part.data() - text.data()); };
  std::string_view rest = text;

  std::optional<std::string> scheme;
  auto firstDelim = rest.find_first_of(":/?#");
  if (firstDelim != std::string_view::npos && rest[firstDelim] == ':') {
    auto written = rest.substr(0, firstDelim);
    if (!validScheme(written)) return false;
    scheme = lower(std::string(written));
    rest = rest.substr(firstDelim + 1);
  }
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    auto fragment = rest.substr(hash + 1);
    if (!allowed(fragment, kQueryOrFragment)) return false;
    if (into) into->fragment = {at(fragment), fragment.size()};
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    auto query = rest.substr(question + 1);
    if (!allowed(query, kQueryOrFragment)) return false;
    if (into) into->query = {at(query), query.size()};
    rest = rest.substr(0, question);
  }
  const bool hasHost = rest.substr(0, 2) == "//";
  if (hasHost) {
    rest = rest.substr(2);
    auto slash = rest.find('/');
    auto authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    Authority parsed;
    if (!parseAuthority(authority, scheme ? std::string_view(*scheme) : "http", into ? &parsed : nullptr)) return false;
    if (into) {
      into->userInfo = std::move(parsed.userInfo);
      into->host = std::move(parsed.host);
      into->port = parsed.port;
    }
  }
  if (!allowed(rest, kPath)) return false;
  if (!scheme && !hasHost) {
    // A relative path may not have ":" in its first segment (it would read as a scheme).
    auto firstSegment = rest.substr(0, rest.find('/'));
    if (firstSegment.find(':') != std::string_view::npos) return false;
  }
  if (into) {
    into->scheme = std::move(scheme);
    into->path = std::string(rest);
  }
  return true;
}

const URL::Parts& URL::noParts() {
  static const Parts none;
  return none;
}

std::optional<URL> URL::fileURLWithPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  return fromString("file://" + percentEncodePath(path));
}

std::optional<int> URL::effectivePort() const {
  if (port()) return port();
  if (scheme() == "https") return 443;
  if (scheme() == "http") return 80;
  return std::nullopt;
}

std::string URL::path() const { return percentDecode(percentEncodedPath()).value_or(percentEncodedPath()); }

std::string URL::origin() const {
  const auto& host = this->host();
  std::string out = scheme().value_or("") + "://";
  if (host) out += host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
  if (auto port = effectivePort()) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

std::string URL::lastPathComponent() const {
  std::string_view p = percentEncodedPath();
  if (p.empty()) return "";
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  if (p == "/") return "/";
  auto slash = p.rfind('/');
  auto last = slash == std::string_view::npos ? p : p.substr(slash + 1);
  return percentDecode(last).value_or(std::string(last));
}

URL URL::appendingPathComponent(std::string_view component) const {
  URLComponents components(*this);
  std::string path = percentEncodedPath();
  if (path.empty() || path.back() != '/') path += '/';
  path += percentEncodePathSegment(component);
  components.setPercentEncodedPath(path);
  auto url = components.url();
  return url ? *url : *this;
}

}  // namespace platform
