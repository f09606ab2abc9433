// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/URL.h"

namespace platform {

/// One cookie as the cookie store keeps it.
struct HTTPCookie {
  /// A Set-Cookie line longer than this (name, value and attributes) is ignored.
  static constexpr std::size_t kMaxSetCookieBytes = 4096;

  std::string name;
  std::string value;
  /// Lower-case, without a leading dot.
  std::string domain;
  std::string path = "/";
  /// No value: a session cookie. Expiries beyond what a wall time can hold (Max-Age of any size,
  /// "Expires=Fri, 31 Dec 9999 23:59:59 GMT") are the latest wall time, `Clock::Wall::max()`.
  std::optional<Clock::Wall> expiresDate;
  bool isSecure = false;
  bool isHTTPOnly = false;
  /// Sent only to `domain` itself, not to its subdomains (no Domain attribute was given, or one
  /// naming a bare top-level host such as "localhost").
  bool isHostOnly = true;

  bool isSessionOnly() const { return !expiresDate.has_value(); }

  /// Reads one Set-Cookie field value received from `url` at `now`. No value when the line is
  /// malformed, longer than `kMaxSetCookieBytes`, holds a control character other than tab, or names a domain that
  /// `url`'s host may not set. An expiry in the past gives a cookie whose `expiresDate` is not after `now` (it deletes
  /// a stored one). Expires is read as browsers read it (RFC 6265, 5.1.1: tokens in any order, two-digit years, time
  /// zones ignored); a date it cannot read leaves the cookie without one. Max-Age wins over Expires; of repeated
  /// attributes the last one counts, and an empty or relative Path gives the default path (the directory of `url`'s
  /// path).
  static std::optional<HTTPCookie> fromSetCookie(std::string_view line, const URL& url, Clock::Wall now);

  /// Whether the name or value holds a control character other than tab (such a cookie is never stored).
  bool holdsControlCharacters() const;

  /// RFC 6265 domain-match: `host` is `domain` or a name under it (never for an IP address). Both
  /// lower-case, `domain` without a leading dot.
  static bool domainMatches(std::string_view host, std::string_view domain);

  /// Whether the cookie goes with a request to `url` (domain, path and secure rules).
  bool matches(const URL& url) const;

  friend bool operator==(const HTTPCookie&, const HTTPCookie&) = default;
};

}  // namespace platform
