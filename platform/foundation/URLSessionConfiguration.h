// SPDX-License-Identifier: Apache-2.0
#pragma once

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
  /// Sent with every request unless the request sets the same field. Not kept across a redirect
  /// to another origin when they carry credentials (see URLSession).
  HTTPHeaderFields httpAdditionalHeaders;
  /// Sent with each request (and each redirect hop) they apply to; see OriginBoundHeaderField.
  OriginBoundHeaderFields originBoundHeaderFields;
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
