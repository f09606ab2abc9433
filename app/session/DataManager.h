// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/olderclient/LoginHandler.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/LoginChain.h"
#include "app/session/NativeInstaller.h"
#include "app/session/PushRouter.h"
#include "app/session/SessionAnswers.h"
#include "app/session/SessionGeneration.h"
#include "app/session/SessionModels.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvoldkit {
class BrenvoldApi;
}

namespace brenvold {

class AppSettings;
class ApplicationActionHandler;
class Configuration;
class ModernDataManager;
class SingleSignOnPresenting;

/// The session coordinator of the older part of the application. It owns its parts — the login
/// chain (`LoginChain`: the login and the loads after it), the session's models (`SessionModels`:
/// everything of the user, cleared at logout), the native installer (`NativeInstaller`) and the
/// push router (`PushRouter`) — and does what spans them: the app list's arrival, the logout, the
/// application's activation and the device's updates.
///
/// One object per process, built by the program over the settings and the newer session it made.
/// The rest of the application reaches it through the ports that `install()` hands in: the newer
/// session's coordinator and the older client's session (both answered by `SessionAnswers`), and
/// the catalogue's, the login screens' and the shell's sessions (`SessionPorts.h`). Every member
/// runs on the main run loop only.
class DataManager : public LoginChain::Owner, public std::enable_shared_from_this<DataManager> {
 public:
  using Cookies = std::vector<platform::HTTPCookie>;
  using Versions = std::vector<std::shared_ptr<AppVersionModel>>;
  using ComplianceCompletion = SessionModels::ComplianceCompletion;

  // --- Creation ------------------------------------------------------------------------------

  /// The environment's coordinator, made (and installed, see `install`) on first use.
  static std::shared_ptr<DataManager> instance();
  /// Replaces what `instance()` answers (nullptr: one made anew on next use); returns the previous
  /// one. Install the replacement with `install()` yourself.
  static std::shared_ptr<DataManager> setInstanceForTesting(std::shared_ptr<DataManager> manager);

  /// Builds the parts over `settings` and the newer session `newer`, runs `reinit` and observes
  /// "BrenvoldLogout". The program builds one and installs it; tests make their own.
  DataManager(std::shared_ptr<AppSettings> settings, std::shared_ptr<ModernDataManager> newer);
  /// Over the settings and the newer session installed for the process.
  DataManager();
  ~DataManager() override;
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;

  /// Hands the session's ports in (see the class comment) and the file-share clean-up to the
  /// newer session.
  void install();
  /// Takes the ports back when they are this object's.
  void uninstall();
  /// Fresh client object, configuration, empty install lists, action handler and error texts;
  /// prepares the newer session's push device.
  void reinit();

  // --- The parts -----------------------------------------------------------------------------

  LoginChain& chain() { return *chain_; }
  const LoginChain& chain() const { return *chain_; }
  SessionModels& models() { return *models_; }
  const SessionModels& models() const { return *models_; }
  NativeInstaller& installer() { return *installer_; }
  const NativeInstaller& installer() const { return *installer_; }
  PushRouter& push() { return *push_; }
  const PushRouter& push() const { return *push_; }
  /// The session as the older client and the newer session ask it.
  SessionAnswers& answers() { return *answers_; }
  const SessionAnswers& answers() const { return *answers_; }

  // --- Fields readable by others -------------------------------------------------------------

  const std::shared_ptr<Configuration>& configuration() const override { return configuration_; }
  const std::shared_ptr<brenvoldkit::BrenvoldApi>& brenvoldApi() const { return brenvoldApi_; }
  /// The handler through which screens act on app versions: made on first use after each `reinit`
  /// by the environment's maker; none without one.
  std::shared_ptr<ApplicationActionHandler> applicationActionHandler() const;
  /// Replaces the action handler until the next `reinit`.
  void setApplicationActionHandler(std::shared_ptr<ApplicationActionHandler> handler) {
    applicationActionHandler_ = std::move(handler);
  }
  const std::map<std::string, std::string>& errorCodes() const { return errorCodes_; }
  /// The signed-in session's lifetime: the logout ends it, and an answer to a load started before
  /// then writes nothing. The parts and the newer session are handed it.
  const std::shared_ptr<SessionGeneration>& sessionGeneration() const { return generation_; }
  const std::shared_ptr<AppSettings>& settings() const { return settings_; }

  const std::shared_ptr<ModernDataManager>& modern() const { return newer_; }

  // --- Helpers -------------------------------------------------------------------------------

  /// Shows the login screen again through the application delegate.
  void reloadControllerAnimated(bool animated);
  /// Cancels and drops the loaders (and, with `includeLoginHandler`, drops the login handler).
  void releaseAllHandler(bool includeLoginHandler) override;

  // --- The app list's arrival ----------------------------------------------------------------

  /// The app-list load ended (none: it failed): the list is kept and announced, the installed
  /// apps are registered for push where the server needs it, and a waiting login is answered.
  void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list);

  // --- Logout --------------------------------------------------------------------------------

  /// Ends the session and leaves nothing of the user behind: server session, cookies,
  /// authorization, courses, models, public-app infos, install lists and compliance cache. The
  /// session's generation ends first: no answer still on its way writes anything afterwards.
  void logout();
  /// The observer of "BrenvoldLogout".
  void onLogout(const platform::Notification& notification);

  // --- App list ------------------------------------------------------------------------------

  /// 0.1 s later on the main loop: re-announce the held list, then reload it when it is older than
  /// 10 minutes and the user may read applications.
  void refreshApplicationList();
  std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const;

  // --- Activation and device -----------------------------------------------------------------

  void applicationDidBecomeActive();
  void applicationWillEnterForeground();
  void checkSharedDeviceLoginNeeded();
  void updateDevice();
  void deviceRefresh();

  /// The device's record was loaded again: the installs it reports done end.
  void installedAppsConfirmed();

 private:
  void showLoadingAppsFailedAlert(bool hadList);

  std::shared_ptr<Configuration> configuration_;
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi_;
  mutable std::shared_ptr<ApplicationActionHandler> applicationActionHandler_;
  std::map<std::string, std::string> errorCodes_;

  std::shared_ptr<AppSettings> settings_;
  std::shared_ptr<ModernDataManager> newer_;
  std::shared_ptr<SessionGeneration> generation_ = SessionGeneration::make();
  std::shared_ptr<SessionModels> models_;
  std::shared_ptr<LoginChain> chain_;
  std::shared_ptr<PushRouter> push_;
  std::shared_ptr<SessionAnswers> answers_;
  std::shared_ptr<NativeInstaller> installer_;
  platform::NotificationCenter::ObserverToken logoutObserver_;
};

}  // namespace brenvold
