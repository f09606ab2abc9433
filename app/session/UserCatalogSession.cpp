// SPDX-License-Identifier: Apache-2.0
#include "app/session/UserCatalogSession.h"

#include "app/components/GrayscaleAlertView.h"
#include "app/components/NotificationHelper.h"
#include "app/config/Configuration.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NativeInstaller.h"
#include "app/session/SessionModels.h"
#include "app/session/UserSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

// From a const object shared_from_this() gives a pointer to const, which the newer session's
// detection calls don't get here, hence the cast. Nothing is copied: the result shares ownership
// with the existing owners. The version must already be held by a shared_ptr, otherwise
// shared_from_this() throws std::bad_weak_ptr.
std::shared_ptr<AppVersionModel> sharedVersion(const AppVersionModel& version) {
  return std::const_pointer_cast<AppVersionModel>(version.shared_from_this());
}

class UserCatalogSession final : public CatalogSession {
 public:
  // Only stores the reference. The user's session makes this object in makeParts() before its
  // models, login chain and installer exist, so nothing may be asked of the user here.
  explicit UserCatalogSession(UserSession& user) : c_(user) {}

  std::shared_ptr<NewerSession> newerSession() const override { return c_.newer(); }
  std::shared_ptr<OlderClientSession> olderClient() const override { return c_.olderClient(); }
  std::shared_ptr<const CatalogUserRights> userRights() const override { return c_.models().userRights(); }
  bool useCategories() const override { return c_.models().useCategories(); }
  // Empty while the user's session holds no server settings, which lets a caller tell "not known
  // yet" from a plain false.
  std::optional<bool> serverSettingsUseCategories() const override { return c_.serverSettingsUseCategories(); }
  std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel() const override {
    return c_.models().reviewWorkflowModel();
  }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return c_.models().applicationList(); }
  // Hands out a reference to the models' own vector; copy it if it has to outlast a change to
  // them.
  const std::vector<std::shared_ptr<PublicAppModel>>& requestedPublicApps() const override {
    return c_.models().requestedPublicApps();
  }
  // Reads the main run loop's clock, so screens share the run loop's idea of now. The cast drops
  // whatever is finer than Date's resolution.
  Date currentDate() const override {
    return std::chrono::time_point_cast<Date::duration>(platform::RunLoop::main().clock()->wallNow());
  }
  bool isInstallingApp(const AppVersionModel& version) const override {
    return c_.installer().isInstallingApp(version);
  }
  void markInstallingApp(const std::shared_ptr<AppVersionModel>& version, bool installing) override {
    c_.installer().markInstallingApp(version, installing);
  }
  bool installApp(const std::shared_ptr<AppVersionModel>& version) override {
    return c_.installer().installApp(version);
  }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    c_.installer().installApplications(versions);
  }
  // The lookup asserts the main thread and gives nullopt for a code that isn't in the table,
  // leaving the fallback text to the caller.
  std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const override {
    return c_.localizedErrorMessageForCode(code);
  }
  bool reloadAppsAndInstalledApps() override { return c_.models().reloadAppsAndInstalledApps(); }
  // False while there is no configuration, so the option counts as off until one is there.
  bool webLinkAddToHomeScreenAsDefault() const override {
    const auto& configuration = c_.configuration();
    return configuration && configuration->webLinkAddToHomeScreenAsDefault();
  }
  std::shared_ptr<const Configuration> brandingConfiguration() const override { return c_.configuration(); }

  std::shared_ptr<ComplianceViolationsModel> loadComplianceViolations(ComplianceCallback callback) override {
    return c_.models().loadComplianceViolations(std::move(callback));
  }
  void resetComplianceViolations() override { c_.models().resetComplianceViolations(); }
  // Does nothing without a managed device UUID. The request's outcome is only logged, so the
  // caller learns nothing of a failure.
  void deviceRefresh() override { c_.deviceRefresh(); }

  // The newer session answers with a whole detection record, of which only the status is passed
  // on.
  std::int64_t detectInstallationStatus(const AppVersionModel& version) const override {
    return c_.newer()->detectInstallationStatusOfAppVersion(sharedVersion(version)).installationStatus;
  }
  // Copies the newer session's finding into the catalogue's own type, with the source enum turned
  // into an int. The optional returned is always filled: an app that isn't installed shows as
  // isInstalled false, not as nullopt.
  std::optional<InstalledVersionDetection> detectInstalledVersionForApp(const AppVersionModel& version) const override {
    const auto found = c_.newer()->detectInstalledVersionForApp(sharedVersion(version));
    InstalledVersionDetection out;
    out.isInstalled = found.isInstalled();
    out.source = static_cast<int>(found.source);
    out.installedVersion = found.installedVersion;
    out.installedVersionUuid = found.installedVersionUuid;
    return out;
  }
  bool checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel& version) const override {
    return c_.newer()->checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(version);
  }
  // A missing UUID counts as not subscribed, and the newer session isn't asked.
  bool isSubscribedToAppWithUuid(const std::optional<std::string>& appUuid) const override {
    return appUuid && c_.newer()->isSubscribedToAppWithUuid(*appUuid);
  }
  bool isVersionOfThisApp(const AppVersionModel& version) const override {
    return c_.newer()->isVersionOfThisApp(&version);
  }

  // Enrolment is read from the stored settings here, not from the newer session's isEnrolled().
  bool isDeviceEnrolled() const override { return c_.settings()->isDeviceEnrolled(); }
  std::optional<std::string> managedDeviceUuid() const override { return c_.settings()->managedDeviceUuid(); }
  // An identifier without an entry gives nullopt, not 0. With a single entry "a" of value 2,
  // asking for "a" gives 2 and asking for "b" gives nullopt.
  std::optional<std::int64_t> publicAppActionType(const std::string& identifier) const override {
    const auto& infos = c_.settings()->publicAppInfos();
    const auto it = infos.find(identifier);
    return it == infos.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  }
  void setActionType(std::int64_t actionType, const std::string& identifier) override {
    c_.settings()->setActionType(actionType, identifier);
  }

  bool canOpenURL(const std::string& url) const override { return platform::ui::Application::shared().canOpenURL(url); }
  // False means no application can take the URL and nothing was tried. True means only that the
  // open was requested; its outcome isn't waited for.
  bool openURL(const std::string& url) override {
    auto& application = platform::ui::Application::shared();
    if (!application.canOpenURL(url)) return false;
    application.open(url);
    return true;
  }
  void showNotificationWithMessage(const std::string& message) override {
    NotificationHelper::showNotificationWithMessage(message);
  }
  void showErrorAlert(const std::string& title, const std::string& message) override {
    GrayscaleAlertView::showErrorAlert(title, message);
  }

  std::shared_ptr<ApplicationActionHandler> applicationActionHandler() const override {
    return c_.applicationActionHandler();
  }
  std::shared_ptr<UserModel> userModel() const override { return c_.models().userModel(); }
  bool requestPublicApplications(const std::optional<std::string>& searchText) override {
    return c_.models().requestPublicApplications(searchText);
  }
  bool isApplicationListReloading() const override { return c_.models().isApplicationListReloading(); }

 private:
  // Not owned: the user's session owns this object, so a shared_ptr here would be a cycle. Holders
  // stay safe from a dangling reference because UserSession::catalogSession() hands out a pointer
  // that shares the user session's own ownership.
  UserSession& c_;
};

}  // namespace

// The caller becomes the sole owner and must destroy the result no later than the user it refers
// to.
std::unique_ptr<CatalogSession> makeUserCatalogSession(UserSession& user) {
  return std::make_unique<UserCatalogSession>(user);
}

}  // namespace brenvold
