// SPDX-License-Identifier: Apache-2.0
#include "app/session/SessionPorts.h"

#include "app/config/Configuration.h"
#include "app/session/AppSettings.h"
#include "app/session/DataManager.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NativeInstaller.h"
#include "app/session/SessionModels.h"
#include "app/session/ShellSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

/// The coordinator as the application delegate, the side menu and the quick actions ask it.
class CoordinatorShellSession final : public ShellSession {
 public:
  // Takes a share in the coordinator's ownership. The methods below dereference c_ without a
  // check, so a null coordinator must never be passed in.
  explicit CoordinatorShellSession(std::shared_ptr<DataManager> coordinator) : c_(std::move(coordinator)) {}
  const DataManager* coordinator() const { return c_.get(); }

  void registerAPN() override { c_->push().registerAPN(); }
  // The coordinator isn't told of this event; the empty body is here because the base method is
  // pure virtual and the class must be instantiable.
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
  // A local notification is dropped here, while a remote one goes on to the push part above.
  void didReceiveLocalNotification(const nlohmann::json&) override {}
  void logout() override { c_->logout(); }
  // The login chain decides this, not the newer session, whose state answers the three questions
  // further down.
  bool isLoggedIn() const override { return c_->chain().isLoggedIn(); }
  // Asked of the coordinator's models on every call and not kept here, so the menu gets whatever
  // they hold at that moment.
  std::shared_ptr<ApplicationListModel> applicationList() const override { return c_->models().applicationList(); }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return c_->models().serverSettings(); }
  std::shared_ptr<UserModel> userModel() const override { return c_->models().userModel(); }
  std::shared_ptr<Configuration> configuration() const override { return c_->configuration(); }
  // From here to currentAuthorization the newer session answers; modern() is dereferenced
  // unchecked, so it must exist before the menu asks.
  bool isShared() const override { return c_->modern()->isShared(); }
  bool isEnrolled() const override { return c_->modern()->isEnrolled(); }
  bool showTeacherView() const override { return c_->modern()->showTeacherView(); }
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override {
    return c_->modern()->currentAuthorization();
  }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    c_->installer().installApplications(versions);
  }

 private:
  // Keeps the coordinator alive as long as this object lives. A coordinator that held this object
  // strongly in return would form a cycle, and neither would be freed.
  std::shared_ptr<DataManager> c_;
};

}  // namespace

// The concrete class stays private to this source, so callers can reach the coordinator only
// through the interface.
std::shared_ptr<ShellSession> makeShellSession(std::shared_ptr<DataManager> coordinator) {
  return std::make_shared<CoordinatorShellSession>(std::move(coordinator));
}

}  // namespace brenvold
