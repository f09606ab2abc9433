// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/foundation/URL.h"

namespace platform {

/// The head of an HTTP answer: status, header fields and the URL that answered (after redirects).
/// It does not change once made: copies share it, and a move hands it on without copying its parts
/// (a moved-from head is only to be assigned or destroyed).
class HTTPURLResponse {
 public:
  HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headerFields)
      : head_(std::make_shared<const Head>(std::move(url), statusCode, std::move(headerFields))) {}

  const URL& url() const { return head_->url; }
  int statusCode() const { return head_->statusCode; }
  /// All header fields; repeated fields are joined with ", ".
  const HTTPHeaderFields& allHeaderFields() const { return head_->headerFields; }
  std::optional<std::string> value(std::string_view field) const { return head_->headerFields.value(field); }
  /// The integer value of "Content-Length", -1 when absent or not a number.
  long long expectedContentLength() const;

  friend bool operator==(const HTTPURLResponse& a, const HTTPURLResponse& b) {
    return a.head_ == b.head_ || *a.head_ == *b.head_;
  }

 private:
  struct Head {
    URL url;
    int statusCode;
    HTTPHeaderFields headerFields;
    friend bool operator==(const Head&, const Head&) = default;
  };
  std::shared_ptr<const Head> head_;
};

}  // namespace platform
