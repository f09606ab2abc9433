// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A URL or relative reference, parsed strictly (RFC 3986): a blank, a bad escape or a character
/// outside the allowed sets gives no URL. Components are kept as written (percent-encoded);
/// `path()` and `lastPathComponent()` decode. A URL does not change once made: copies share its
/// parts. A moved-from URL reads as empty (no scheme, host or path).
class URL {
 public:
  /// The parse of `text`; no value when it is not a valid URL or relative reference.
  static std::optional<URL> fromString(std::string_view text);
  /// As above; the URL keeps `text` itself, a long address is not copied.
  static std::optional<URL> fromString(std::string&& text);
  static std::optional<URL> fromString(const char* text) { return fromString(std::string_view(text)); }
  /// Whether `fromString(text)` gives a URL, found without making one.
  static bool parses(std::string_view text);
  /// "file://" and the absolute `path`, encoded ("/" kept); no value for a relative path.
  static std::optional<URL> fileURLWithPath(std::string_view path);

  const std::string& absoluteString() const { return parts().text; }
  const std::optional<std::string>& scheme() const { return parts().scheme; }
  /// The host without IPv6 brackets, lower-case as given.
  const std::optional<std::string>& host() const { return parts().host; }
  /// The user information before "@" in the authority, as written.
  const std::optional<std::string>& userInfo() const { return parts().userInfo; }
  const std::optional<int>& port() const { return parts().port; }
  /// The port, else the scheme's default (80 / 443), else none.
  std::optional<int> effectivePort() const;
  /// The decoded path ("" when none).
  std::string path() const;
  const std::string& percentEncodedPath() const { return parts().path; }
  /// Query and fragment are read in the text of the URL, which holds them once.
  std::optional<std::string_view> query() const { return parts().query.of(parts().text); }
  std::optional<std::string_view> fragment() const { return parts().fragment.of(parts().text); }
  /// Scheme, host and port, the port always written: "https://host:443" for "https://host/a".
  std::string origin() const;
  bool isRelative() const { return !parts().scheme.has_value(); }
  /// The scheme is "file" and there is a path.
  bool isFileURL() const { return parts().scheme == "file" && !parts().path.empty(); }

  /// The last segment of the path, decoded; "/" for the root path, "" for an empty path.
  std::string lastPathComponent() const;
  /// A copy with "/" and `component` (encoded as one segment) added to the path; query and
  /// fragment are kept.
  URL appendingPathComponent(std::string_view component) const;

  friend bool operator==(const URL& a, const URL& b) { return a.absoluteString() == b.absoluteString(); }
  friend bool operator<(const URL& a, const URL& b) { return a.absoluteString() < b.absoluteString(); }

 private:
  /// Where a part lies in the text, when there is one.
  struct Span {
    std::size_t at = std::string::npos;
    std::size_t size = 0;
    std::optional<std::string_view> of(const std::string& text) const {
      if (at == std::string::npos) return std::nullopt;
      return std::string_view(text).substr(at, size);
    }
  };
  struct Parts {
    std::string text;
    std::optional<std::string> scheme;
    std::optional<std::string> userInfo;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    Span query;
    Span fragment;
  };
  /// Reads `text` into `into` (where one is given), all but the text itself; false when it is not a URL.
  static bool read(std::string_view text, Parts* into);
  explicit URL(std::shared_ptr<const Parts> parts) : parts_(std::move(parts)) {}
  const Parts& parts() const { return parts_ ? *parts_ : noParts(); }
  static const Parts& noParts();

  std::shared_ptr<const Parts> parts_;  // null once moved from
};

}  // namespace platform
