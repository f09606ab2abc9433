// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/foundation/OriginBoundHeaderField.h"
#include "platform/foundation/URL.h"

namespace platform {

enum class URLRequestCachePolicy {
  useProtocolCachePolicy = 0,
  reloadIgnoringLocalCacheData = 1,
};

/// One HTTP request: URL, method, header fields, optional body, timeout and cache policy.
class URLRequest {
 public:
  static constexpr Seconds kDefaultTimeout{60.0};

  explicit URLRequest(URL url, URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy,
                      Seconds timeoutInterval = kDefaultTimeout);

  const URL& url() const { return url_; }
  void setUrl(URL url) { url_ = std::move(url); }
  /// "GET" unless set.
  const std::string& httpMethod() const { return httpMethod_; }
  void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
  const std::optional<Data>& httpBody() const { return httpBody_; }
  void setHttpBody(std::optional<Data> body) { httpBody_ = std::move(body); }
  Seconds timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(Seconds timeout) { timeoutInterval_ = timeout; }
  URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }

  /// Replaces the value of a header field; no value removes it.
  void setValue(std::optional<std::string> value, std::string_view field) {
    headers_.setValue(std::move(value), field);
  }
  /// Appends to a header field's value, joined with ", ".
  void addValue(std::string value, std::string_view field) { headers_.addValue(std::move(value), field); }
  std::optional<std::string> value(std::string_view field) const { return headers_.value(field); }
  const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
  void setAllHTTPHeaderFields(HTTPHeaderFields headers) { headers_ = std::move(headers); }
  /// Fields sent only where they apply (each hop checked anew); they add to the session's own.
  const OriginBoundHeaderFields& originBoundHeaderFields() const { return originBound_; }
  void addOriginBoundHeaderField(OriginBoundHeaderField field) { originBound_.push_back(std::move(field)); }

  /// The largest answer body this request takes, within its session's or connection's own bound
  /// (no value: that bound alone), and the largest body of an answer with status 400 or more (no
  /// value: the same). A longer body fails the request with `dataLengthExceedsMaximum`, at the
  /// answer's head when its "Content-Length" says so, else as soon as the bytes pass the bound.
  std::optional<std::uint64_t> maximumResponseBytes() const { return maximumResponseBytes_; }
  void setMaximumResponseBytes(std::optional<std::uint64_t> bytes) { maximumResponseBytes_ = bytes; }
  std::optional<std::uint64_t> maximumErrorResponseBytes() const { return maximumErrorResponseBytes_; }
  void setMaximumErrorResponseBytes(std::optional<std::uint64_t> bytes) { maximumErrorResponseBytes_ = bytes; }

  friend bool operator==(const URLRequest&, const URLRequest&) = default;

 private:
  URL url_;
  std::string httpMethod_ = "GET";
  HTTPHeaderFields headers_;
  OriginBoundHeaderFields originBound_;
  std::optional<Data> httpBody_;
  std::optional<std::uint64_t> maximumResponseBytes_;
  std::optional<std::uint64_t> maximumErrorResponseBytes_;
  Seconds timeoutInterval_;
  URLRequestCachePolicy cachePolicy_;
};

}  // namespace platform
