// SPDX-License-Identifier: Apache-2.0
#include "app/session/SessionPorts.h"

#include "app/config/Configuration.h"
#include "app/session/AppSettings.h"
#include "app/session/DataManager.h"
#include "app/session/FileShares.h"
#include "app/session/LoginSession.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NativeInstaller.h"
#include "app/session/SessionModels.h"
#include "app/session/ShellSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

/// The coordinator as the login screens and the login steps ask it.
class CoordinatorLoginSession final : public LoginSession {
 public:
  explicit CoordinatorLoginSession(std::shared_ptr<DataManager> coordinator) : c_(std::move(coordinator)) {}
  const DataManager* coordinator() const { return c_.get(); }

  std::shared_ptr<Configuration> configuration() const override { return c_->configuration(); }
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const override { return c_->brenvoldApi(); }
  std::shared_ptr<NewerSession> newerSession() const override { return c_->modern(); }
  bool loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     std::shared_ptr<LoginHandlerDelegate> delegate, const std::optional<std::string>& termsType,
                     std::optional<std::int64_t> termsVersion) override {
    return c_->chain().loginWithUser(user, password, serverUrl, std::move(delegate), termsType, termsVersion);
  }
  bool loginManaged(std::shared_ptr<LoginHandlerDelegate> delegate) override {
    return c_->chain().loginManagedWithLoginDelegate(std::move(delegate));
  }
  void loginWithSingleSignOn(const std::shared_ptr<SingleSignOnPresenting>& request,
                             std::shared_ptr<LoginHandlerDelegate> delegate) override {
    c_->chain().loginWithSingleSignOnWithRequest(request, std::move(delegate));
  }
  void singleSignOnLoginSucceeded(const std::string& server,
                                  const std::vector<platform::HTTPCookie>& cookies) override {
    c_->chain().singleSingOnLoginSuccededOnServer(server, cookies);
  }
  // As a login that got no answer: the coordinator tells its login delegate once and drops it.
  void singleSignOnLoginCancelled() override { c_->chain().loginFailedWithResponse(nullptr); }
  bool userHasLoggedOut() const override { return c_->userHasLoggedOut(); }
  void setUserHasLoggedOut(bool loggedOut) override { c_->setUserHasLoggedOut(loggedOut); }
  std::string loginErrorMessage() const override { return c_->chain().loginErrorMessage(); }
  void savePassword(const std::string& password, const std::string& user, const std::string& server) override {
    c_->chain().savePassword(password, user, server);
  }
  void savePasswordOfSharedUser(const std::string& password, const std::string& user) override {
    c_->chain().savePasswordOfSharedUser(password, user);
  }
  void clearPasswordOfLastSharedUserIfNotCurrent() override { c_->chain().clearPasswordOfLastSharedUserIfNotCurrent(); }
  void reloadControllerAnimated(bool animated) override { c_->reloadControllerAnimated(animated); }
  void saveSingleSignOnCredentials() override { c_->user()->fileShares().saveSingleSignOnCredentials(); }
  void reloadFileShares() override { c_->user()->fileShares().reloadShares(); }

 private:
  std::shared_ptr<DataManager> c_;
};

/// The coordinator as the application delegate, the side menu and the quick actions ask it.
class CoordinatorShellSession final : public ShellSession {
 public:
  explicit CoordinatorShellSession(std::shared_ptr<DataManager> coordinator) : c_(std::move(coordinator)) {}
  const DataManager* coordinator() const { return c_.get(); }

  void registerAPN() override { c_->push().registerAPN(); }
  void applicationWillResignActive() override {}
  void applicationDidBecomeActive() override { c_->applicationDidBecomeActive(); }
  void applicationWillEnterForeground() override { c_->applicationWillEnterForeground(); }
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& token) override {
    c_->push().didRegisterForRemoteNotificationsWithDeviceToken(token);
  }
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override {
    c_->push().didFailToRegisterForRemoteNotificationsWithError(error);
  }
  void didReceiveRemoteNotification(const nlohmann::json& payload) override {
    c_->push().didReceiveRemoteNotification(payload);
  }
  void didReceiveLocalNotification(const nlohmann::json&) override {}
  void logout() override { c_->logout(); }
  UserLifetime::Token sessionToken() const override { return c_->user()->token(); }
  bool isLoggedIn() const override { return c_->chain().isLoggedIn(); }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return c_->models().applicationList(); }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return c_->models().serverSettings(); }
  std::shared_ptr<UserModel> userModel() const override { return c_->models().userModel(); }
  std::shared_ptr<Configuration> configuration() const override { return c_->configuration(); }
  bool isShared() const override { return c_->modern()->isShared(); }
  bool isEnrolled() const override { return c_->modern()->isEnrolled(); }
  bool showTeacherView() const override { return c_->modern()->showTeacherView(); }
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override {
    return c_->modern()->currentAuthorization();
  }
  std::vector<brenvoldkit::Course> teacherCourses() const override { return c_->modern()->education().teacherCourses; }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    c_->installer().installApplications(versions);
  }

 private:
  std::shared_ptr<DataManager> c_;
};

template <typename Port, typename Adapter>
bool installedBy(const std::shared_ptr<Port>& port, const DataManager& coordinator) {
  const auto adapter = std::dynamic_pointer_cast<Adapter>(port);
  return adapter && adapter->coordinator() == &coordinator;
}

}  // namespace

std::shared_ptr<ShellSession> makeShellSession(std::shared_ptr<DataManager> coordinator) {
  return std::make_shared<CoordinatorShellSession>(std::move(coordinator));
}

void installSessionPorts(const std::shared_ptr<DataManager>& coordinator) {
  LoginSession::setShared(std::make_shared<CoordinatorLoginSession>(coordinator));
  ShellSession::setShared(std::make_shared<CoordinatorShellSession>(coordinator));
}

void uninstallSessionPorts(const DataManager& coordinator) {
  if (installedBy<LoginSession, CoordinatorLoginSession>(LoginSession::shared(), coordinator)) {
    LoginSession::setShared(nullptr);
  }
  if (installedBy<ShellSession, CoordinatorShellSession>(ShellSession::shared(), coordinator)) {
    ShellSession::setShared(nullptr);
  }
}

}  // namespace brenvold
