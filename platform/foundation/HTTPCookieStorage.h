// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/URL.h"

namespace platform {

/// The cookie jar. One process-wide store (`shared()`) serves the URL session, the URL
/// connection and the web view. A cookie is identified by name, domain and path; setting one
/// with the same identity replaces it and keeps the old one's creation time (its place in the
/// order). Expired cookies are dropped, and one whose name or value holds a control character
/// is never stored. Beyond `kMaxCookiesPerDomain` cookies of one domain, or
/// `kMaxCookies` in all, the oldest are dropped. Thread-safe.
class HTTPCookieStorage {
 public:
  static constexpr std::size_t kMaxCookiesPerDomain = 50;
  static constexpr std::size_t kMaxCookies = 3000;

  explicit HTTPCookieStorage(std::shared_ptr<Clock> clock = Clock::system());

  static HTTPCookieStorage& shared();

  /// Every stored cookie that has not expired, oldest first (by creation).
  std::vector<HTTPCookie> cookies() const;
  /// The cookies that go with a request to `url`, longer paths first, then oldest first.
  std::vector<HTTPCookie> cookies(const URL& url) const;
  void setCookie(const HTTPCookie& cookie);
  /// Removes the cookies of that name and domain (any path).
  void deleteCookie(std::string_view name, std::string_view domain);
  void deleteCookie(const HTTPCookie& cookie) { deleteCookie(cookie.name, cookie.domain); }
  void deleteAllCookies();

  /// Stores what the Set-Cookie lines of an answer from `url` set.
  void setCookiesFromResponse(const std::vector<std::string>& setCookieLines, const URL& url);
  /// The "Cookie" field value for a request to `url`; none when no cookie matches.
  std::optional<std::string> cookieHeader(const URL& url) const;

 private:
  void dropExpiredLocked(Clock::Wall now) const;
  void setLocked(const HTTPCookie& cookie, Clock::Wall now);

  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  mutable std::vector<HTTPCookie> cookies_;
};

}  // namespace platform
