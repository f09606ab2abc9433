// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/URLConnectionHandler.h"
#include "platform/foundation/HTTPCookie.h"

namespace brenvold {

/// Hears how a login ended. Exactly one of the two per login.
class LoginHandlerDelegate {
 public:
  virtual ~LoginHandlerDelegate() = default;
  /// The login succeeded.
  virtual void loginSucceded() = 0;
  /// The login failed; `connection` carries the answer's status and body, none when no answer came.
  virtual void loginFailedWithResponse(std::shared_ptr<URLConnection> connection) = 0;
};

/// The state of one server session of the older client: server URL, user, session cookies and
/// whether the last login failed. This base logs in with the device key (which sends nothing) and
/// logs out locally; `DefaultBrenvoldLoginHandler` adds the password login. Main thread only.
///
/// Selector map: loginWithDeviceKey:serverUrl: → loginWithDeviceKey(key, serverUrl);
/// loginWithUser:password:serverUrl:acceptingTermsOfType:inVersion: → loginWithUser(user, password,
/// serverUrl, termsType, termsVersion); checkResponse:logout: → checkResponse(connection, logout).
class LoginHandler : public URLConnectionHandler {
 public:
  using Cookies = std::vector<platform::HTTPCookie>;

  explicit LoginHandler(const std::shared_ptr<OlderClientSession>& session,
                        std::weak_ptr<LoginHandlerDelegate> delegate = {})
      : URLConnectionHandler(session), delegate_(std::move(delegate)) {}

  /// Remembers the server and tells the delegate `loginSucceded` 0.01 s later through the current
  /// run loop. Sends nothing: requests take the stored device key. Answers YES.
  virtual bool loginWithDeviceKey(const std::optional<std::string>& deviceKey,
                                  const std::optional<std::string>& serverUrl);
  /// Not available in this base: clears `loginFailed` and answers NO.
  virtual bool loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& password,
                             const std::optional<std::string>& serverUrl, const std::optional<std::string>& termsType,
                             std::optional<std::int64_t> termsVersion);
  /// The session coordinator's request preparation.
  void prepareUrlRequest(platform::URLRequest& request) const;
  /// Whether an answer succeeded (`OlderAnswerKind::model`); this base ends no session.
  virtual bool checkResponse(const URLConnection& connection, bool logout);
  /// Forgets cookies and error text and deletes every cookie of the shared cookie storage.
  virtual void logout();

  std::shared_ptr<LoginHandlerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LoginHandlerDelegate> delegate) { delegate_ = std::move(delegate); }
  bool loginFailed() const { return loginFailed_; }
  void setLoginFailed(bool failed) { loginFailed_ = failed; }
  const std::optional<std::string>& user() const { return user_; }
  const std::optional<std::string>& password() const { return password_; }
  const std::optional<std::string>& serverUrl() const { return serverUrl_; }
  void setServerUrl(std::optional<std::string> serverUrl) { serverUrl_ = std::move(serverUrl); }
  const std::optional<Cookies>& cookies() const { return cookies_; }
  void setCookies(std::optional<Cookies> cookies) { cookies_ = std::move(cookies); }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }

  /// NO after a failed login; else YES with session cookies, else the newer session's managed login.
  bool isLoggedIn() const;
  /// The session is one to end on the server: it has cookies, or it is a shared device's user session.
  bool shouldLogOut() const;

 protected:
  /// A refusal (451) carries the terms of use to accept.
  brenvoldkit::AnswerBounds answerBounds() const override { return brenvoldkit::kLoginAnswer; }

  bool hasCookies() const { return cookies_ && !cookies_->empty(); }

  std::weak_ptr<LoginHandlerDelegate> delegate_;
  std::optional<std::string> user_;
  std::optional<std::string> password_;
  std::optional<std::string> serverUrl_;
  std::optional<Cookies> cookies_;
  std::optional<std::string> errorMessage_;
  bool loginFailed_ = false;
};

}  // namespace brenvold
