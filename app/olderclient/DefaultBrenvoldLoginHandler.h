// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>
#include <vector>

#include "app/olderclient/LoginHandler.h"

namespace brenvold {

/// The login handler of the application: logs in with user and password against the server's
/// security interface and judges the answers of every older request.
class DefaultBrenvoldLoginHandler : public LoginHandler {
 public:
  static constexpr std::string_view kLogoutNotification = "BrenvoldLogout";

  using LoginHandler::LoginHandler;

  /// POSTs the login; NO while a login runs or when no request can be made. Success needs status
  /// 200 and at least one session cookie.
  bool loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& password,
                     const std::optional<std::string>& serverUrl, const std::optional<std::string>& termsType,
                     std::optional<std::int64_t> termsVersion) override;
  /// `OlderAnswerKind::model`: 200 and 201 pass. Any other fails; with `logout` it also posts
  /// "BrenvoldLogout" with {"statusCode": status}, except for 422 (the server refused the request's
  /// content; the session is fine).
  bool checkResponse(const URLConnection& connection, bool logout) override;
  /// Ends the newer session (and so the server session) when there is one to end, then the
  /// local logout.
  void logout() override;

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;
};

/// The cookies that an answer's header fields set for `url` (repeated "Set-Cookie" fields come
/// joined with ", ").
std::vector<platform::HTTPCookie> cookiesWithResponseHeaderFields(const platform::HTTPHeaderFields& fields,
                                                                  const platform::URL& url);

}  // namespace brenvold
