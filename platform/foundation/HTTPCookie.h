// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/URL.h"

namespace platform {

/// One cookie as the cookie store keeps it.
struct HTTPCookie {
  std::string name;
  std::string value;
  /// Lower-case, without a leading dot.
  std::string domain;
  std::string path = "/";
  /// No value: a session cookie.
  std::optional<Clock::Wall> expiresDate;
  bool isSecure = false;
  bool isHTTPOnly = false;
  /// Sent only to `domain` itself, not to its subdomains (no Domain attribute was given).
  bool isHostOnly = true;

  bool isSessionOnly() const { return !expiresDate.has_value(); }

  /// Reads one Set-Cookie field value received from `url` at `now`. No value when the line is
  /// malformed or names a domain that `url`'s host may not set. An expiry in the past gives a
  /// cookie whose `expiresDate` is not after `now` (it deletes a stored one).
  static std::optional<HTTPCookie> fromSetCookie(std::string_view line, const URL& url, Clock::Wall now);

  /// Whether the cookie goes with a request to `url` (domain, path and secure rules).
  bool matches(const URL& url) const;

  friend bool operator==(const HTTPCookie&, const HTTPCookie&) = default;
};

}  // namespace platform
