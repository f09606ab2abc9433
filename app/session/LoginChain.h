// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/GetUsernameHandler.h"
#include "app/olderclient/LoadSettingsHandler.h"
#include "app/olderclient/LoginHandler.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/UserLifetime.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/HTTPCookie.h"

namespace brenvold {

class AppSettings;
class ApplicationListModel;
class Configuration;
class LoadUnboundedDeviceHandler;
class ModernDataManager;
class OlderClientSession;
class SessionModels;
class SingleSignOnPresenting;

/// The login part of one user's session: the one login of that user object through the login
/// handler (the older client's server session) and the loads that follow it one after the other —
/// settings, user, the enrolment lookup, teacher courses, the review workflow, the app list — into
/// the session's models. A load that fails hands on none and the chain goes on; only a failed app
/// list fails the login, and with it the user leaves (`Owner::leave`). The login delegate gets
/// exactly one answer, also when the user leaves while the chain runs. Also keeps the passwords of
/// the logins. Main thread only.
class LoginChain : public LoginHandlerDelegate,
                   public GetUsernameDelegate,
                   public LoadSettingsDelegate,
                   public LoadReviewWorkflowDelegate,
                   public std::enable_shared_from_this<LoginChain> {
 public:
  using Cookies = std::vector<platform::HTTPCookie>;

  /// What the chain asks of the coordinator that owns it.
  class Owner {
   public:
    virtual ~Owner() = default;
    /// The branding configuration in use (it says whether passwords may be kept).
    virtual const std::shared_ptr<Configuration>& configuration() const = 0;
    /// Cancels and drops the session's loaders (and, with `includeLoginHandler`, the login handler).
    virtual void releaseAllHandler(bool includeLoginHandler) = 0;
    /// Tells the server the device's push state.
    virtual void updateDevice() = 0;
    /// The session the chain's requests are made for.
    virtual std::shared_ptr<OlderClientSession> olderClient() = 0;
    /// Reloads the file shares the server assigns.
    virtual void reloadFileShares() = 0;
    /// The user whose login this is; stale once the user has left.
    virtual UserLifetime::Token token() const = 0;
    /// The login failed after the server accepted it: the user leaves as at a logout (the server
    /// session ends), and the waiting login gets its failure then.
    virtual void leave() = 0;
  };

  /// `owner` owns the chain and outlives it; the chain fills `models` and the newer session and
  /// keeps the login's server, user and device in `settings`.
  LoginChain(Owner& owner, std::shared_ptr<SessionModels> models, std::shared_ptr<ModernDataManager> newer,
             std::shared_ptr<AppSettings> settings);
  ~LoginChain() override;
  LoginChain(const LoginChain&) = delete;
  LoginChain& operator=(const LoginChain&) = delete;

  const std::shared_ptr<LoginHandlerDelegate>& loginDelegate() const { return loginDelegate_; }
  const std::shared_ptr<LoginHandler>& loginHandler() const { return loginHandler_; }
  const std::shared_ptr<GetUsernameHandler>& getUsernameHandler() const { return getUsernameHandler_; }
  const std::shared_ptr<LoadSettingsHandler>& loadSettingsHandler() const { return loadSettingsHandler_; }
  const std::shared_ptr<LoadReviewWorkflowHandler>& loadReviewWorkflowHandler() const {
    return loadReviewWorkflowHandler_;
  }
  const std::shared_ptr<LoadUnboundedDeviceHandler>& loadUnboundedDevicesHandler() const {
    return loadUnboundedDevicesHandler_;
  }

  /// The user logged out (the logout) and has not logged in since.
  bool userHasLoggedOut() const { return userHasLoggedOut_; }
  void setUserHasLoggedOut(bool loggedOut) { userHasLoggedOut_ = loggedOut; }
  /// The login handler's `isLoggedIn`; NO without one.
  bool isLoggedIn() const;
  /// The login handler's server URL; none without one.
  std::optional<std::string> serverUrl() const;
  /// After an app list that failed with a known cause, "The app list could not be read: <the
  /// cause>"; else the login handler's error text; else the localized "Login failed: Unknown error".
  std::string loginErrorMessage() const;
  /// The login handler's cookies.
  std::optional<Cookies> loginCookies() const;
  /// The login handler's judgement; without one `OlderAnswerKind::model`'s (no session to end).
  bool checkResponse(const URLConnection& connection, bool logout);
  /// Ends the login handler's server session.
  void logout();
  /// Answers a login still waiting (its chain was ended) with a failure.
  void failWaitingLogin();
  /// Cancels and drops the chain's loaders (and, with `includeLoginHandler`, drops the login handler).
  void releaseHandlers(bool includeLoginHandler);

  // Login entry points (YES: started; the outcome reaches the delegate later).
  bool loginManagedWithLoginDelegate(std::shared_ptr<LoginHandlerDelegate> delegate);
  bool loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& password,
                     const std::optional<std::string>& serverUrl, std::shared_ptr<LoginHandlerDelegate> loginDelegate,
                     const std::optional<std::string>& acceptingTermsOfType = std::nullopt,
                     std::optional<std::int64_t> inVersion = std::nullopt);
  /// Presents the single-sign-on request; its web view reports back through
  /// `singleSingOnLoginSuccededOnServer`.
  void loginWithSingleSignOnWithRequest(const std::shared_ptr<SingleSignOnPresenting>& request,
                                        std::shared_ptr<LoginHandlerDelegate> withLoginDelegate);
  /// The web sign-on saw the session cookie: the cookies go to the shared storage and the
  /// login handler, then the chain starts.
  void singleSingOnLoginSuccededOnServer(const std::string& serverUrl, const Cookies& withCookies);

  // The chain's steps.
  void loginSucceded() override;
  void loginFailedWithResponse(std::shared_ptr<URLConnection> connection) override;
  void settingsLoaded(std::shared_ptr<ServerSettingsModel> settings) override;
  /// Without the user (the current authorization failed) the chain goes on with no rights; a waiting
  /// login is told once why its store holds less.
  void userLoaded(std::shared_ptr<UserModel> user, const platform::ErrorPtr& error) override;
  void loadTeacherCourses();
  void loadReviewWorkflow();
  void reviewWorkflowLoaded(const std::shared_ptr<ReviewWorkflowModel>& workflow) override;
  /// The app-list load ended (none: it failed): a waiting login is answered.
  void applicationListAnswered(const std::shared_ptr<ApplicationListModel>& list, const platform::ErrorPtr& error);

  // Passwords.
  /// Keeps the password when the settings ask for it, else deletes a kept one; false when the
  /// keychain refused to keep it, which the user is told.
  bool savePassword(const std::optional<std::string>& password, const std::optional<std::string>& forUser,
                    const std::optional<std::string>& onServer);
  void savePasswordOfSharedUser(const std::optional<std::string>& password,
                                const std::optional<std::string>& ofSharedUser);
  void clearPasswordOfLastSharedUserIfNotCurrent();
  void clearPasswordOfLastSharedUser();

 private:
  void ensureLoginHandler();
  /// Keeps the delegate of a login that was started (answering one it replaces).
  void beginLogin(std::shared_ptr<LoginHandlerDelegate> delegate);

  Owner& owner_;
  std::shared_ptr<SessionModels> models_;
  std::shared_ptr<ModernDataManager> newer_;
  std::shared_ptr<AppSettings> settings_;
  std::shared_ptr<LoginHandlerDelegate> loginDelegate_;
  std::shared_ptr<LoginHandler> loginHandler_;
  std::shared_ptr<GetUsernameHandler> getUsernameHandler_;
  std::shared_ptr<LoadSettingsHandler> loadSettingsHandler_;
  std::shared_ptr<LoadUnboundedDeviceHandler> loadUnboundedDevicesHandler_;
  std::shared_ptr<LoadReviewWorkflowHandler> loadReviewWorkflowHandler_;
  bool userHasLoggedOut_ = false;
  /// Why this login's app list could not be read, where that is known.
  platform::ErrorPtr appListFailure_;
};

}  // namespace brenvold
