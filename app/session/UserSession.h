// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/OlderClientSession.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/LoginChain.h"
#include "app/session/ModernDataManager.h"
#include "app/session/UserSessionPart.h"
#include "app/support/UserLifetime.h"
#include "platform/foundation/Error.h"

namespace brenvold {

class AppSettings;
class ApplicationActionHandler;
class CatalogSession;
class ApplicationListModel;
class Configuration;
class FileShares;
class ImageLoader;
class NativeInstaller;
class RegisterPushDeviceWithInstalledAppsHandler;
class SessionModels;

/// Everything of one user: from the one login that the login screen starts in it (each login gets
/// a user object of its own), through the signed-in session, to the user's leaving. It owns the
/// login's chain and server session (`LoginChain`), the user's models and their loaders
/// (`SessionModels`), the install queues (`NativeInstaller`), the push registration of the
/// installed apps, the newer session's state of the user (`ModernDataManager`: authorization,
/// device record, push-device record, courses, the URL session of the user's kit requests), the
/// file shares and the parts the areas above add (the teacher console). Its lifetime ends when the
/// user leaves, whichever way, a login that fails after the server accepted it too (`end()`, which
/// the coordinator calls in one place): what runs for the user is cancelled, and the user's token
/// (`token()`), the one guard of the user's work, turns stale, so that nothing arriving late
/// writes, shows, announces, opens or sends anything. What outlives users comes in through
/// `Environment`.
///
/// It is also the user's session as the older client (`OlderClientSession`) and the newer session
/// (`DataManagerProtocol`) ask it. Main run loop only.
class UserSession final : public LoginChain::Owner,
                          public OlderClientSession,
                          public DataManagerProtocol,
                          public std::enable_shared_from_this<UserSession> {
 public:
  /// What the areas above the session add to each user; `makeParts` makes them with the user's own
  /// parts, each user's anew.
  struct AreaParts {
    /// The user's file shares (none: a session without shares).
    std::function<std::shared_ptr<FileShares>(UserSession& user)> makeFileShares;
    /// The handler through which the user's screens act on app versions (none: no handler).
    std::function<std::shared_ptr<ApplicationActionHandler>(UserSession& user)> makeActionHandler;
    /// The others (the teacher console, the camera's access prompts).
    std::vector<std::function<std::shared_ptr<UserSessionPart>(UserSession& user)>> makeParts;
  };

  /// What every user's session is made with: what outlives the user, which the coordinator keeps
  /// for the run, and the areas' parts.
  struct Environment {
    std::shared_ptr<AppSettings> settings;
    /// The branding configuration.
    std::shared_ptr<Configuration> configuration;
    /// What the newer session keeps across users.
    std::shared_ptr<ModernDataManager::Run> newerRun = std::make_shared<ModernDataManager::Run>();
    /// The server's error codes and their texts.
    std::map<std::string, std::string> errorCodes;
    /// The device's push token as it is now.
    std::function<std::optional<std::string>()> apnToken;
    /// Back to the login screen (the application delegate's way); the user is left then.
    std::function<void(bool animated)> reloadController;
    /// Ends this user's session in the coordinator's one place (the login failed after the server
    /// accepted it); none: `end()` at once.
    std::function<void(UserSession& user)> leave;
    /// The pictures' loader: the user's downloads and the pictures in memory go at the user's end.
    std::shared_ptr<ImageLoader> pictures;
    AreaParts areaParts;
  };

  static std::shared_ptr<UserSession> make(Environment environment);
  ~UserSession() override;
  UserSession(const UserSession&) = delete;
  UserSession& operator=(const UserSession&) = delete;

  // --- The user's lifetime -------------------------------------------------------------------

  /// A login was started for this user (the login screen's session has been used).
  bool hasBegun() const;
  /// The user leaves: the server session is ended (the logout request, on a URL session of its
  /// own, and the file-share clean-up), the user's token turns stale and what runs for the user
  /// is cancelled (see the definition for the list), what is held of the user is dropped, and a
  /// login still waiting gets its one failure. Once only.
  void end();

  // --- The parts -----------------------------------------------------------------------------

  LoginChain& chain() { return *chain_; }
  const LoginChain& chain() const { return *chain_; }
  SessionModels& models() { return *models_; }
  const SessionModels& models() const { return *models_; }
  NativeInstaller& installer() { return *installer_; }
  const NativeInstaller& installer() const { return *installer_; }
  const std::shared_ptr<ModernDataManager>& newer() const { return newer_; }
  FileShares& fileShares() const;
  const std::shared_ptr<AppSettings>& settings() const { return environment_.settings; }
  /// The handler through which the user's screens act on app versions; none without a maker.
  const std::shared_ptr<ApplicationActionHandler>& applicationActionHandler() const {
    return applicationActionHandler_;
  }
  /// The user's session as the catalogue and the store ask it (it lives as long as this session).
  std::shared_ptr<CatalogSession> catalogSession();
  std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const;
  /// The part of type `T` the areas above added; none without one.
  template <class T>
  std::shared_ptr<T> part() const {
    for (const auto& part : parts_) {
      if (auto typed = std::dynamic_pointer_cast<T>(part)) return typed;
    }
    return nullptr;
  }

  // --- What the user's session does ------------------------------------------------------------

  /// The app-list load ended (none: it failed): the list is kept and announced, the installed
  /// apps are registered for push where the server needs it, and a waiting login is answered.
  void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list, const platform::ErrorPtr& error);
  /// 0.1 s later on the main loop: re-announce the held list, then reload it when it is older than
  /// 10 minutes and the user may read applications.
  void refreshApplicationList();
  /// The application became active: installs the platform took over end, and while signed in the
  /// device is updated, the compliance cache dropped and the file shares reloaded.
  void applicationDidBecomeActive();
  /// Tells the server the device's push state.
  void updateDevice() override;
  void deviceRefresh();
  /// The device's record was loaded again: the installs it reports done end.
  void installedAppsConfirmed() override;
  /// Registers the device with the installed apps of `list` and the badge, when there is a token
  /// (servers without extended push subscription).
  void registerInstalledApps(const ApplicationListModel& list, int badge);

  // --- LoginChain::Owner ---------------------------------------------------------------------

  const std::shared_ptr<Configuration>& configuration() const override { return environment_.configuration; }
  void releaseAllHandler(bool includeLoginHandler) override;
  std::shared_ptr<OlderClientSession> olderClient() override { return shared_from_this(); }
  void reloadFileShares() override;
  void leave() override;

  // --- The session as the older client and the newer session ask it --------------------------

  UserLifetime::Token token() const override { return lifetime_->token(); }
  double connectionTimeout() const override;
  std::optional<std::string> serverUrl() const override;
  /// Device headers (bound to the enrolment and session servers' origins) and the user agent.
  void prepareUrlRequest(platform::URLRequest& request) const override;

  std::optional<bool> serverSettingsUseCategories() const override;
  std::optional<bool> versionHasExtendedPushSubscription() const override;
  bool hasApplicationList() const override;
  void validateActionTypes() override;
  std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> allAppVersionsSorted() const override;
  std::vector<std::shared_ptr<CatalogueVersion>> versionsOfApp(const std::string& appUuid) const override;

  /// The login handler's judgement; an answer for a user who has left passes nothing and ends
  /// nothing.
  bool checkResponse(const URLConnection& connection, bool logout) override;
  std::optional<std::string> apnToken() const override;
  std::shared_ptr<ServerSettingsModel> serverSettings() const override;
  bool reviewWorkflowActive() const override;
  bool anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const override;
  void resetDeviceAndReturnToLogin() override;
  bool isLoggedInManaged() const override;
  bool isShared() const override;
  bool needsSharedDeviceLogin() const override;
  bool isEnrolled() const override;
  void logoutModernSession() override;
  void initCurrentAuthorizationLoadedWithData(const platform::Data& data) override;
  brenvoldkit::LoginObject createLoginObject(const std::optional<std::string>& user,
                                             const std::optional<std::string>& password,
                                             const std::optional<std::string>& termsType,
                                             std::optional<std::int64_t> termsVersion) const override;
  std::optional<std::string> currentUserUuid() const override;

 private:
  explicit UserSession(Environment environment);
  void makeParts();
  void showLoadingAppsFailedAlert(bool hadList);

  Environment environment_;
  std::shared_ptr<UserLifetime> lifetime_ = UserLifetime::make();
  std::shared_ptr<ModernDataManager> newer_;
  std::shared_ptr<SessionModels> models_;
  std::shared_ptr<LoginChain> chain_;
  std::shared_ptr<NativeInstaller> installer_;
  std::shared_ptr<FileShares> fileShares_;
  std::unique_ptr<CatalogSession> catalog_;
  std::shared_ptr<ApplicationActionHandler> applicationActionHandler_;
  std::shared_ptr<RegisterPushDeviceWithInstalledAppsHandler> registerPushDeviceHandler_;
  std::vector<std::shared_ptr<UserSessionPart>> parts_;
  /// The user held an app list when it left (a refused reload tells its failure as of then).
  bool listHeldAtEnd_ = false;
};

}  // namespace brenvold
