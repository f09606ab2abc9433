// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/config/Configuration.h"
#include "app/olderclient/DeviceRefreshHandler.h"
#include "app/olderclient/tests/OlderClientTestSupport.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/ModernDataManager.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/SessionNotifications.h"
#include "app/support/StringHelpers.h"

namespace brenvold::catalogtest {

/// Rights given as plain answers per release state; `assigned` lists version uuids.
struct FakeRights : CatalogUserRights {
  bool splitPermissions = false;
  bool developerOrReviewer = false;
  bool appDeploying = false;
  bool readReview = true;
  bool readDevelopment = true;
  std::set<std::string> assigned;
  // Release states whose versions may be approved; the empty default allows none.
  std::set<std::string> approveStates;
  std::set<std::string> rejectStates;

  bool versionHasSplitPermissions() const override { return splitPermissions; }
  // Either flag is enough, so a test can open the filter without turning on split permissions.
  bool appFilterShouldIncludeReviewAndDevelopment() const override { return splitPermissions || developerOrReviewer; }
  bool isAllowedToReadReviewVersion(const AppVersionModel&) const override { return readReview; }
  bool isAllowedToReadDevelopmentVersion(const AppVersionModel&) const override { return readDevelopment; }
  // A version without a uuid counts as not assigned; the test for it must come before the
  // dereference.
  bool isAssignedTo(const AppVersionModel& v) const override { return v.uuid() && assigned.count(*v.uuid()); }
  // A version without a release status cannot be approved, whatever the set holds. Rejection
  // follows the same rule with its own set.
  bool isAllowedToApprove(const AppVersionModel& v) const override {
    return v.releaseStatus() && approveStates.count(*v.releaseStatus());
  }
  bool isAllowedToReject(const AppVersionModel& v) const override {
    return v.releaseStatus() && rejectStates.count(*v.releaseStatus());
  }
  bool versionHasAppDeploying() const override { return appDeploying; }
};

/// A session whose answers are plain fields.
class FakeCatalogSession : public CatalogSession {
 public:
  // Kept as the concrete fake so that tests can reach its fields, while olderClient() hands it out
  // as the interface. The compliance and device refresh handlers work on this same object.
  std::shared_ptr<testing::FakeOlderClientSession> older = std::make_shared<testing::FakeOlderClientSession>();
  /// A newer session state of nobody.
  std::shared_ptr<ModernDataManager> newer =
      std::make_shared<ModernDataManager>(nullptr, UserLifetime::make()->token());
  // Handed out as a pointer to const but shared, so a right changed here by a test shows at once
  // to code that already holds the rights.
  std::shared_ptr<FakeRights> rights = std::make_shared<FakeRights>();
  bool categoriesUsed = true;
  std::shared_ptr<ReviewWorkflowModel> workflow;
  std::shared_ptr<ApplicationListModel> list;
  std::vector<std::shared_ptr<PublicAppModel>> publicApps;
  // The clock stands still until a test assigns another value, so results that depend on the date
  // do not vary between runs.
  Date now = Date{std::chrono::seconds{1767225600}};
  // Compared by address: another model object with the same uuid is not found. The set does not
  // keep a version alive.
  std::set<const AppVersionModel*> installing;
  std::vector<std::shared_ptr<AppVersionModel>> installed;
  // One entry for each installApplications call, so a test can tell one batch of two from two
  // batches of one.
  std::vector<std::vector<std::shared_ptr<AppVersionModel>>> installedBatches;
  int reloads = 0;
  bool homeScreenFirst = false;
  std::map<std::string, InstalledVersionDetection> detections;  // by version uuid
  std::int64_t installationStatus = kNotInstalled;
  bool newerInstalled = false;
  std::set<std::string> subscribedApps;
  bool thisApp = false;
  bool enrolled = false;
  std::optional<std::string> deviceUuid;
  // Written by setActionType and read back by publicAppActionType; a test may also fill it
  // beforehand.
  std::map<std::string, std::int64_t> publicAppInfos;
  // Holds bare schemes such as "https", unlike `opening`, which holds whole URLs.
  std::set<std::string> openable;
  std::set<std::string> opening;  // URLs the platform actually opens
  // Every URL passed to openURL, including those it then reports as not opened.
  std::vector<std::string> opened;
  std::vector<std::string> notifications;
  std::vector<std::string> alerts;
  std::shared_ptr<const Configuration> branding;
  /// Compliance as the coordinator keeps it: a cache filled by the real loader.
  std::shared_ptr<ComplianceViolationsModel> complianceCache;
  // Counts loads started, while complianceAnswers counts those that have come back. A call served
  // from the cache raises neither.
  int complianceLoads = 0;
  int complianceAnswers = 0;
  int deviceRefreshes = 0;

  FakeCatalogSession() { older->server = "https://srv.example"; }
  std::shared_ptr<const CatalogUserRights> userRights() const override { return rights; }
  bool useCategories() const override { return categoriesUsed; }
  // Takes the same flag as useCategories(), so the two cannot disagree and the setting is never
  // absent.
  std::optional<bool> serverSettingsUseCategories() const override { return categoriesUsed; }
  std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel() const override { return workflow; }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return list; }
  const std::vector<std::shared_ptr<PublicAppModel>>& requestedPublicApps() const override { return publicApps; }
  Date currentDate() const override { return now; }
  bool isInstallingApp(const AppVersionModel& v) const override { return installing.count(&v) > 0; }
  /// "mark" and "unmark" in the order they came.
  std::vector<std::string> marks;
  // Logs each call, even one that changes nothing: marking a version twice gives two "mark"
  // entries but one member of the set, and a single "unmark" removes it.
  void markInstallingApp(const std::shared_ptr<AppVersionModel>& v, bool on) override {
    marks.emplace_back(on ? "mark" : "unmark");
    if (on) {
      installing.insert(v.get());
    } else {
      installing.erase(v.get());
    }
  }
  // Records the version and reports success without marking it as installing; that state changes
  // through markInstallingApp alone.
  bool installApp(const std::shared_ptr<AppVersionModel>& v) override {
    installed.push_back(v);
    return true;
  }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    installedBatches.push_back(versions);
  }
  // Knows three codes. Any other gives nullopt, which lets a test take its caller down the path
  // without a known message.
  std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const override {
    if (code == "2003") return localizedStringForKey("AlreadyExistsDesc");
    if (code == "2004") return localizedStringForKey("AlreadyRequestedDesc");
    if (code == "2007") return localizedStringForKey("ApplicationRejectedDesc");
    return std::nullopt;
  }
  // Counts the call and reports a started reload, but leaves `list` as it is; a test that needs
  // new content sets it itself.
  bool reloadAppsAndInstalledApps() override {
    ++reloads;
    return true;
  }
  bool webLinkAddToHomeScreenAsDefault() const override { return homeScreenFirst; }
  std::int64_t detectInstallationStatus(const AppVersionModel&) const override { return installationStatus; }
  // A version without a uuid is treated like one with no entry, and both give nullopt.
  std::optional<InstalledVersionDetection> detectInstalledVersionForApp(const AppVersionModel& v) const override {
    const auto it = v.uuid() ? detections.find(*v.uuid()) : detections.end();
    if (it == detections.end()) return std::nullopt;
    return it->second;
  }
  bool checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel&) const override { return newerInstalled; }
  bool isSubscribedToAppWithUuid(const std::optional<std::string>& appUuid) const override {
    return appUuid && subscribedApps.count(*appUuid);
  }
  bool isVersionOfThisApp(const AppVersionModel&) const override { return thisApp; }
  bool isDeviceEnrolled() const override { return enrolled; }
  std::optional<std::string> managedDeviceUuid() const override { return deviceUuid; }
  std::optional<std::int64_t> publicAppActionType(const std::string& identifier) const override {
    const auto it = publicAppInfos.find(identifier);
    if (it == publicAppInfos.end()) return std::nullopt;
    return it->second;
  }
  void setActionType(std::int64_t code, const std::string& identifier) override { publicAppInfos[identifier] = code; }
  bool canOpenURL(const std::string& url) const override { return openable.count(url.substr(0, url.find(':'))) > 0; }
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return opening.count(url) > 0;
  }
  std::shared_ptr<const Configuration> brandingConfiguration() const override { return branding; }
  std::shared_ptr<NewerSession> newerSession() const override { return newer; }
  std::shared_ptr<OlderClientSession> olderClient() const override { return older; }
  std::shared_ptr<ApplicationActionHandler> applicationActionHandler() const override { return nullptr; }
  std::shared_ptr<UserModel> userModel() const override { return nullptr; }
  bool requestPublicApplications(const std::optional<std::string>&) override { return false; }
  bool isApplicationListReloading() const override { return false; }
  // With a filled cache the model is the return value and the callback is not called. Otherwise a
  // load starts, the return value is null and the model comes through the callback, so callers
  // must handle both ways.
  std::shared_ptr<ComplianceViolationsModel> loadComplianceViolations(ComplianceCallback callback) override {
    if (complianceCache) return complianceCache;
    ++complianceLoads;
    // The real handler runs over the older session. Its completion uses this object directly, so
    // the session must outlive the load.
    URLConnectionHandler::handler<LoadComplianceViolationsHandler>(older)->loadComplianceViolations(
        deviceUuid,
        [this, callback](const std::shared_ptr<ComplianceViolationsModel>& model, const platform::ErrorPtr& failure) {
          // Stored before the callback runs, so a callback that asks again gets the cached model.
          // If the load hands on a null model the cache stays empty and the next call loads again.
          complianceCache = model;
          ++complianceAnswers;
          if (callback) callback(model, failure);
        });
    return nullptr;
  }
  void resetComplianceViolations() override {
    // Cleared before the post, so an observer that asks again while handling the notification
    // starts a new load instead of getting the old model.
    complianceCache = nullptr;
    platform::NotificationCenter::defaultCenter().post(kComplianceViolationsChangedNotification);
  }
  void deviceRefresh() override {
    ++deviceRefreshes;
    // The request really goes out over the older session; its outcome is ignored, and the counter
    // above records the call itself.
    URLConnectionHandler::handler<DeviceRefreshHandler>(older)->deviceRefreshWithUuid(deviceUuid, [](bool) {});
  }
  void showNotificationWithMessage(const std::string& message) override { notifications.push_back(message); }
  void showErrorAlert(const std::string& title, const std::string& message) override {
    // Joined into one line, so title "A" and message "B" are recorded as "A: B".
    alerts.push_back(title + ": " + message);
  }
};

/// A session of its own for a test.
inline std::shared_ptr<FakeCatalogSession> makeFakeSession() { return std::make_shared<FakeCatalogSession>(); }

}  // namespace brenvold::catalogtest
