// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/foundation/OriginBoundHeaderField.h"
#include "platform/foundation/URLRequest.h"

namespace platform {

/// How a URL session sends its requests.
struct URLSessionConfiguration {
  /// The largest answer the application expects (the app list of 10,000 apps is about 18 MB).
  static constexpr std::uint64_t kDefaultMaximumResponseBytes = 64ull * 1024 * 1024;

  /// Sent with every request unless the request sets the same field. Not kept across a redirect
  /// to another origin when they carry credentials (see URLSession).
  HTTPHeaderFields httpAdditionalHeaders;
  /// Sent with each request (and each redirect hop) they apply to; see OriginBoundHeaderField.
  OriginBoundHeaderFields originBoundHeaderFields;
  /// Asked for more such fields each time a task is made, on the thread that makes it: values that
  /// may change while the session lives (a credential stored later) go with the requests made after
  /// the change. Must be safe on every thread that makes tasks.
  std::function<OriginBoundHeaderFields()> originBoundHeaderSource;
  /// A task whose answer body (or a redirect's body) is longer fails with
  /// `NetworkError::Kind::dataLengthExceedsMaximum`; nothing more is read.
  std::uint64_t maximumResponseBytes = kDefaultMaximumResponseBytes;
  /// Timeout of requests made from a bare URL.
  Seconds timeoutIntervalForRequest = URLRequest::kDefaultTimeout;
  URLRequestCachePolicy requestCachePolicy = URLRequestCachePolicy::useProtocolCachePolicy;
  /// Where cookies are read and stored; nullptr: no cookies at all.
  HTTPCookieStorage* httpCookieStorage = &HTTPCookieStorage::shared();
  /// A PEM file of certificate authorities trusted besides the system's (a private CA). When not
  /// set, the process-wide `TransportSecurity::caFile()` applies.
  std::optional<std::string> caFile;

  static URLSessionConfiguration defaultConfiguration() { return {}; }
  /// No cookies.
  static URLSessionConfiguration ephemeralConfiguration() {
    URLSessionConfiguration c;
    c.httpCookieStorage = nullptr;
    return c;
  }
};

}  // namespace platform
