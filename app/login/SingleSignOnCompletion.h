// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/URL.h"

namespace brenvold {

/// When a web login has reached the organisation server: pages and cookies are judged by the
/// server's parsed address, never by comparing texts.
class SingleSignOnCompletion {
 public:
  /// `server`: the server text of the login (parsed as a URL; a bare host is not enough).
  explicit SingleSignOnCompletion(std::string_view server);

  bool isValid() const { return server_.has_value(); }
  /// `page` has the server's scheme, host and port (host and scheme ignoring case).
  bool isServerPage(const platform::URL& page) const;
  /// The cookie's domain domain-matches the server's host (a leading dot allowed).
  bool isServerCookie(const platform::HTTPCookie& cookie) const;
  /// The server's cookies of `cookies`, in their order.
  std::vector<platform::HTTPCookie> serverCookies(const std::vector<platform::HTTPCookie>& cookies) const;
  /// Whether a server cookie named `name` is among `cookies`.
  bool hasServerCookie(const std::vector<platform::HTTPCookie>& cookies, std::string_view name) const;

 private:
  std::optional<platform::URL> server_;
  std::string host_;
};

}  // namespace brenvold
