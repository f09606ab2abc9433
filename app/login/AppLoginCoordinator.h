// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/login/LoginCoordinator.h"

namespace platform {
class URLSession;
}

namespace brenvold {

class AppSettings;

/// The login steps' session over the process's coordinator, newer session state, settings store,
/// keychain and file shares, each asked anew at every use.
class AppLoginCoordinator : public LoginCoordinator {
 public:
  std::shared_ptr<Configuration> configuration() const override;
  bool userHasLoggedOut() const override;
  bool loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     std::weak_ptr<LoginHandlerDelegate> delegate, const Text& termsType,
                     std::optional<std::int64_t> termsVersion) override;
  bool loginManaged(std::weak_ptr<LoginHandlerDelegate> delegate) override;
  bool loginWithSingleSignOn(std::shared_ptr<SingleSignOnRequest> request,
                             std::weak_ptr<LoginHandlerDelegate> delegate) override;
  Text loginErrorMessage() const override;
  void savePassword(const std::string& password, const std::string& user, const std::string& serverUrl) override;
  void savePasswordOfSharedUser(const std::string& password, const std::string& user) override;
  void clearPasswordOfLastSharedUserIfNotCurrent() override;
  bool shouldShowDataCollectionScreen() const override;
  bool isShared() const override;
  bool needsSharedDeviceLogin() const override;
  void loadDevice(std::function<void(bool loaded)> completion) override;
  void reloadDeviceAndInstalledApps() override;
  void currentOrganizationName(std::function<void(Text)> completion) override;
  std::string mainBundleVersion() const override;
  void getCustomLoginSettings(const std::string& server, const Text& user,
                              std::function<void(std::optional<brenvoldkit::CustomLoginSettings>)> completion) override;
  void lookUpServer(const std::string& server,
                    std::function<void(std::optional<brenvoldkit::CustomLoginSettings>, Text)> completion) override;
  Text storedPassword(const std::string& user, const std::string& serverUrl) const override;
  void deleteStoredPassword(const std::string& user, const std::string& serverUrl) override;
  void reloadFileShares() override;

 private:
  void loadCustomLoginSettings(const std::string& server, const Text& user,
                               std::function<void(std::optional<brenvoldkit::CustomLoginSettings>, Text)> completion);
  std::shared_ptr<platform::URLSession> plainSession_;
};

/// The settings store of the process as the login steps use it.
class AppLoginSettings : public LoginSettings {
 public:
  Text currentUrl() const override;
  void setCurrentUrl(const Text& url) override;
  Text currentUser() const override;
  void setCurrentUser(const Text& user) override;
  bool savePassword() const override;
  void setSavePassword(bool save) override;
  Text managedDeviceKey() const override;
  Text managedServerUrl() const override;
};

}  // namespace brenvold
