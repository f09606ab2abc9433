// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/URLComponents.h"

#include "platform/foundation/PercentEncoding.h"

namespace platform {

// Takes a parsed URL apart so that its parts can be changed, then writes them out as text again.
// Path, query and fragment stay percent-encoded in the fields; plain-text accessors decode and
// encode at the edge. The setters do not validate, so url() first refuses combinations that would
// read back differently, then runs string() through the strict parser.
URLComponents::URLComponents(const URL& url)
    : scheme_(url.scheme()),
      userInfo_(url.userInfo()),
      host_(url.host()),
      port_(url.port()),
      path_(url.percentEncodedPath()),
      query_(url.query()),
      fragment_(url.fragment()) {}

std::optional<URLComponents> URLComponents::fromString(std::string_view text) {
  // URL::fromString refuses an empty text, but here it stands for components with nothing set.
  if (text.empty()) return URLComponents();
  auto url = URL::fromString(text);
  if (!url) return std::nullopt;
  return URLComponents(*url);
}

std::string URLComponents::path() const { return percentDecode(path_).value_or(path_); }

void URLComponents::setPath(std::string_view path) { path_ = percentEncodePath(path); }

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
  if (!query_) return std::nullopt;
  std::vector<URLQueryItem> items;
  if (query_->empty()) return items;
  std::string_view rest = *query_;
  while (true) {
    // "a=1&b&c=" gives a with "1", b with no value and c with "". Only the first "=" splits, so
    // "a=b=c" has the value "b=c".
    auto amp = rest.find('&');
    auto piece = rest.substr(0, amp);
    URLQueryItem item;
    auto eq = piece.find('=');
    auto name = piece.substr(0, eq);
    item.name = percentDecode(name).value_or(std::string(name));
    if (eq != std::string_view::npos) {
      auto value = piece.substr(eq + 1);
      item.value = percentDecode(value).value_or(std::string(value));
    }
    items.push_back(std::move(item));
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
  if (!items || items->empty()) {
    query_.reset();
    return;
  }
  std::string query;
  for (const auto& item : *items) {
    if (!query.empty()) query += '&';
    query += percentEncodeQueryValue(item.name);
    if (item.value) {
      query += '=';
      query += percentEncodeQueryValue(*item.value);
    }
  }
  query_ = std::move(query);
}

void URLComponents::appendQueryItems(const std::vector<URLQueryItem>& items) {
  if (items.empty()) return;
  auto existing = query_;  // kept as written
  setQueryItems(items);
  // Putting the old text back in front avoids decoding and re-encoding it, which could change its
  // escapes.
  if (existing && !existing->empty()) query_ = *existing + "&" + *query_;
}

std::string URLComponents::string() const {
  std::string out;
  if (scheme_) out += *scheme_ + ":";
  if (host_) {
    out += "//";
    if (userInfo_) out += *userInfo_ + "@";
    // The host is stored without brackets, so a ":" marks an IPv6 literal: "::1" is written
    // "[::1]".
    out += host_->find(':') != std::string::npos ? "[" + *host_ + "]" : *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  }
  out += path_;
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

std::optional<URL> URLComponents::url() const {
  // Host "h" with path "a" would be written "//ha" and read back as another host.
  if (host_ && !path_.empty() && path_.front() != '/') return std::nullopt;
  // Without a host, a path such as "//x/y" would read back as host "x" and path "/y".
  if (!host_ && path_.starts_with("//")) return std::nullopt;
  if (port_ && (*port_ < 0 || *port_ > 65535)) return std::nullopt;
  return URL::fromString(string());
}

}  // namespace platform
