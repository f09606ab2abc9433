// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/login/LoginCoordinator.h"

namespace brenvold {

class AppSettings;
class DataManager;

/// The login steps' session over the session coordinator and the settings store it was made with.
/// The coordinator holds a running login's delegate, which holds this port, so the coordinator is
/// held weakly; once it has gone, every answer is "no session".
class AppLoginCoordinator : public LoginCoordinator {
 public:
  AppLoginCoordinator(const std::shared_ptr<DataManager>& coordinator, std::shared_ptr<AppSettings> settings);

  std::shared_ptr<Configuration> configuration() const override;
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const override;
  bool userHasLoggedOut() const override;
  void setUserHasLoggedOut(bool loggedOut) override;
  bool loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     std::weak_ptr<LoginHandlerDelegate> delegate, const Text& termsType,
                     std::optional<std::int64_t> termsVersion) override;
  bool loginManaged(std::weak_ptr<LoginHandlerDelegate> delegate) override;
  bool loginWithSingleSignOn(std::shared_ptr<SingleSignOnRequest> request,
                             std::weak_ptr<LoginHandlerDelegate> delegate) override;
  void singleSignOnLoginSucceeded(const std::string& server, const std::vector<platform::HTTPCookie>& cookies) override;
  void singleSignOnLoginCancelled() override;
  Text loginErrorMessage() const override;
  bool savePassword(const std::string& password, const std::string& user, const std::string& serverUrl) override;
  void savePasswordOfSharedUser(const std::string& password, const std::string& user) override;
  void clearPasswordOfLastSharedUserIfNotCurrent() override;
  void reloadControllerAnimated(bool animated) override;
  std::shared_ptr<NewerSession> newerSession() const override;
  bool shouldShowDataCollectionScreen() const override;
  bool isShared() const override;
  bool needsSharedDeviceLogin() const override;
  void loadDevice(std::function<void(bool loaded)> completion) override;
  void reloadDeviceAndInstalledApps() override;
  void currentOrganizationName(std::function<void(Text)> completion) override;
  std::string mainBundleVersion() const override;
  void getCustomLoginSettings(const std::string& server, const Text& user,
                              std::function<void(std::optional<brenvoldkit::CustomLoginSettings>)> completion) override;
  Text storedPassword(const std::string& user, const std::string& serverUrl) const override;
  void deleteStoredPassword(const std::string& user, const std::string& serverUrl) override;
  void saveSingleSignOnCredentials() override;
  void reloadFileShares() override;

 private:
  std::weak_ptr<DataManager> coordinator_;
  std::shared_ptr<AppSettings> settings_;
};

/// The settings store as the login steps use it.
class AppLoginSettings : public LoginSettings {
 public:
  explicit AppLoginSettings(std::shared_ptr<AppSettings> settings);

  Text currentUrl() const override;
  void setCurrentUrl(const Text& url) override;
  Text currentUser() const override;
  void setCurrentUser(const Text& user) override;
  bool savePassword() const override;
  void setSavePassword(bool save) override;
  Text managedDeviceKey() const override;
  Text managedServerUrl() const override;

 private:
  std::shared_ptr<AppSettings> settings_;
};

/// The login services over the coordinator and the settings store given.
LoginServices makeLoginServices(const std::shared_ptr<DataManager>& coordinator, std::shared_ptr<AppSettings> settings);

}  // namespace brenvold
