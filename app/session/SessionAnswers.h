// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/OlderClientSession.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/LoginChain.h"

namespace brenvold {

class AppSettings;
class ModernDataManager;
class PushRouter;
class SessionModels;

/// The signed-in session as the older client (`OlderClientSession`) and the newer session
/// (`DataManagerProtocol`) ask it, answered from the coordinator's parts: the login chain, the
/// models, the push router, the newer session and the settings. The coordinator owns it and
/// installs it for both. Main thread only.
class SessionAnswers final : public DataManagerProtocol, public OlderClientSession {
 public:
  /// `owner` (the configuration) outlives this; `installsConfirmed` ends the installs the device's
  /// record reports done.
  SessionAnswers(const LoginChain::Owner& owner, std::shared_ptr<LoginChain> chain,
                 std::shared_ptr<const SessionModels> models, std::shared_ptr<const PushRouter> push,
                 std::shared_ptr<ModernDataManager> newer, std::shared_ptr<AppSettings> settings,
                 std::function<void()> installsConfirmed);

  // Both.
  double connectionTimeout() const override;
  std::optional<std::string> serverUrl() const override;
  /// Device headers (bound to the enrolment and session servers' origins) and the user agent.
  void prepareUrlRequest(platform::URLRequest& request) const override;

  // The newer session's questions.
  std::optional<bool> serverSettingsUseCategories() const override;
  std::optional<bool> versionHasExtendedPushSubscription() const override;
  bool hasApplicationList() const override;
  void validateActionTypes() override;
  void installedAppsConfirmed() override;
  std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> allAppVersionsSorted() const override;
  std::vector<std::shared_ptr<CatalogueVersion>> versionsOfApp(const std::string& appUuid) const override;

  // The older client's questions.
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
  const LoginChain::Owner& owner_;
  std::shared_ptr<LoginChain> chain_;
  std::shared_ptr<const SessionModels> models_;
  std::shared_ptr<const PushRouter> push_;
  std::shared_ptr<ModernDataManager> newer_;
  std::shared_ptr<AppSettings> settings_;
  std::function<void()> installsConfirmed_;
};

}  // namespace brenvold
