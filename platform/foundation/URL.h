// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A URL or relative reference, parsed strictly (RFC 3986): a blank, a bad escape or a character
/// outside the allowed sets gives no URL. Components are kept as written (percent-encoded);
/// `path()` and `lastPathComponent()` decode.
class URL {
 public:
  /// The parse of `text`; no value when it is not a valid URL or relative reference.
  static std::optional<URL> fromString(std::string_view text);
  /// "file://" and the absolute `path`, encoded ("/" kept); no value for a relative path.
  static std::optional<URL> fileURLWithPath(std::string_view path);

  const std::string& absoluteString() const { return text_; }
  const std::optional<std::string>& scheme() const { return scheme_; }
  /// The host without IPv6 brackets, lower-case as given.
  const std::optional<std::string>& host() const { return host_; }
  /// The user information before "@" in the authority, as written.
  const std::optional<std::string>& userInfo() const { return userInfo_; }
  const std::optional<int>& port() const { return port_; }
  /// The port, else the scheme's default (80 / 443), else none.
  std::optional<int> effectivePort() const;
  /// The decoded path ("" when none).
  std::string path() const;
  const std::string& percentEncodedPath() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  /// Scheme, host and port, the port always written: "https://host:443" for "https://host/a".
  std::string origin() const;
  bool isRelative() const { return !scheme_.has_value(); }
  /// The scheme is "file" and there is a path.
  bool isFileURL() const { return scheme_ == "file" && !path_.empty(); }

  /// The last segment of the path, decoded; "/" for the root path, "" for an empty path.
  std::string lastPathComponent() const;
  /// A copy with "/" and `component` (encoded as one segment) added to the path; query and
  /// fragment are kept.
  URL appendingPathComponent(std::string_view component) const;

  friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }
  friend bool operator<(const URL& a, const URL& b) { return a.text_ < b.text_; }

 private:
  friend class URLComponents;
  URL() = default;

  std::string text_;
  std::optional<std::string> scheme_;
  std::optional<std::string> userInfo_;
  std::optional<std::string> host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace platform
