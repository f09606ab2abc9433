// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"

namespace platform {

/// One query item: a name and an optional value ("a" vs "a=").
struct URLQueryItem {
  std::string name;
  std::optional<std::string> value;

  friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

/// The parts of a URL, editable, with query items. Setters that take plain text encode it;
/// `url()` puts the parts together and can fail.
class URLComponents {
 public:
  URLComponents() = default;
  explicit URLComponents(const URL& url);
  /// Strict parse (as `URL::fromString`); no value for a text that does not parse.
  static std::optional<URLComponents> fromString(std::string_view text);

  const std::optional<std::string>& scheme() const { return scheme_; }
  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  const std::optional<std::string>& host() const { return host_; }
  void setHost(std::optional<std::string> host) { host_ = std::move(host); }
  const std::optional<int>& port() const { return port_; }
  void setPort(std::optional<int> port) { port_ = port; }

  /// Decoded path.
  std::string path() const;
  /// Sets the path from plain text: what a path cannot hold is encoded, "/" is kept.
  void setPath(std::string_view path);
  const std::string& percentEncodedPath() const { return path_; }
  void setPercentEncodedPath(std::string path) { path_ = std::move(path); }

  const std::optional<std::string>& percentEncodedQuery() const { return query_; }
  void setPercentEncodedQuery(std::optional<std::string> query) { query_ = std::move(query); }
  /// The query split into items, in order, decoded; no value when there is no query.
  std::optional<std::vector<URLQueryItem>> queryItems() const;
  /// Replaces the query with `items`, each name and value encoded as one query value. No items
  /// (or an empty list) leaves no query at all.
  void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);
  /// Adds items after the ones already there.
  void appendQueryItems(const std::vector<URLQueryItem>& items);

  const std::optional<std::string>& percentEncodedFragment() const { return fragment_; }
  void setPercentEncodedFragment(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }

  /// The text of the parts put together (not checked).
  std::string string() const;
  /// The URL of the parts; no value when they do not form one (a path not beginning with "/"
  /// beside a host, a bad scheme, a text that does not parse).
  std::optional<URL> url() const;

  friend bool operator==(const URLComponents&, const URLComponents&) = default;

 private:
  std::optional<std::string> scheme_;
  std::optional<std::string> userInfo_;
  std::optional<std::string> host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace platform
