// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/foundation/URL.h"

namespace platform {

/// The head of an HTTP answer: status, header fields and the URL that answered (after redirects).
class HTTPURLResponse {
 public:
  HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headerFields)
      : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

  const URL& url() const { return url_; }
  int statusCode() const { return statusCode_; }
  /// All header fields; repeated fields are joined with ", ".
  const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
  std::optional<std::string> value(std::string_view field) const { return headerFields_.value(field); }
  /// The integer value of "Content-Length", -1 when absent or not a number.
  long long expectedContentLength() const;

  friend bool operator==(const HTTPURLResponse&, const HTTPURLResponse&) = default;

 private:
  URL url_;
  int statusCode_;
  HTTPHeaderFields headerFields_;
};

}  // namespace platform
