// SPDX-License-Identifier: Apache-2.0
#include "app/session/SessionModels.h"

#include <algorithm>
#include <cmath>

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/SessionNotifications.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {
namespace {

/// The facts the rights rules read of a catalogue version.
CatalogueVersionFacts versionFacts(const AppVersionModel& version) {
  CatalogueVersionFacts out;
  // A missing status becomes an empty string, so the rules cannot tell it from an empty one.
  out.releaseStatus = version.releaseStatus().value_or("");
  // Only the presence of a step is passed on, not the step itself.
  out.hasWorkflowStep = version.workflowStep() != nullptr;
  out.assigneeUuid = version.assigneeUuid();
  if (const auto& operations = version.allowedAppstoreOperations())
    out.allowedAppstoreOperations = operations->operations();
  return out;
}

/// What the catalogue reads of the signed-in user's rights, from the user model.
class UserModelRights final : public CatalogUserRights {
 public:
  // The methods below use the user without a null test, so one must be given; setUserModel() makes
  // this object only when there is a user.
  explicit UserModelRights(std::shared_ptr<UserModel> user) : user_(std::move(user)) {}

  bool versionHasSplitPermissions() const override { return user_->versionHasSplitPermissions(); }
  bool appFilterShouldIncludeReviewAndDevelopment() const override {
    return user_->appFilterShouldIncludeReviewAndDevelopment();
  }
  bool isAllowedToReadReviewVersion(const AppVersionModel& version) const override {
    // The facts are built anew for each question, so a version is judged by its state at that
    // moment.
    return user_->isAllowedToReadReviewVersion(versionFacts(version));
  }
  bool isAllowedToReadDevelopmentVersion(const AppVersionModel& version) const override {
    return user_->isAllowedToReadDevelopmentVersion(versionFacts(version));
  }
  bool isAssignedTo(const AppVersionModel& version) const override {
    return user_->isAssignedTo(versionFacts(version));
  }
  bool isAllowedToApprove(const AppVersionModel& version) const override {
    return user_->isAllowedToApprove(versionFacts(version));
  }
  bool isAllowedToReject(const AppVersionModel& version) const override {
    return user_->isAllowedToReject(versionFacts(version));
  }
  bool versionHasAppDeploying() const override { return user_->versionHasAppDeploying(); }

 private:
  std::shared_ptr<UserModel> user_;
};

}  // namespace

void SessionModels::dropLoginModels() {
  platform::RunLoop::assertMainThread();
  // Goes through the setter so that the rights object is dropped too. It shares ownership of the
  // user model, and resetting userModel_ alone would leave the old user alive and still answering.
  setUserModel(nullptr);
  serverSettings_.reset();
  applicationList_.reset();
}

void SessionModels::clear() {
  platform::RunLoop::assertMainThread();
  requestedPublicApps_.clear();
  // The loaders keep the last model they parsed; the next user must not be handed any of it.
  releaseLoaders();
  dropLoginModels();
  reviewWorkflowNextStep_.reset();
  loadedPermissions_.reset();
  // The reset posts a notification, so it runs only when a model was cached. Coming last, it lets
  // observers that read the models find no settings, user or app list.
  if (complianceViolationsModel_) resetComplianceViolations();
}

void SessionModels::releaseLoaders() {
  // The loaders are made on first use, so some pointers may still be null here. After this call
  // the next load makes a fresh loader. A compliance request is not among these, since no member
  // holds its handler; its completion checks the user's token instead.
  platform::RunLoop::assertMainThread();
  // A running connection keeps its loader alive, and the loader reports to this object: only a
  // cancelled connection answers nobody.
  cancelAndDrop(applicationDownloadHandler_);
  cancelAndDrop(requestPublicAppHandler_);
  cancelAndDrop(loadReviewWorkflowNextStepHandler_);
  cancelAndDrop(loadPermissionsHandler_);
}

// --- App list ----------------------------------------------------------------------------------

bool SessionModels::reloadAppsAndInstalledApps() {
  platform::RunLoop::assertMainThread();
  // Nothing is asked for a user who has left.
  if (!user_.current()) return false;
  // Made on first use and again after releaseLoaders(); kept between calls so that
  // isApplicationListReloading() can ask it about a running load.
  if (!applicationDownloadHandler_)
    applicationDownloadHandler_ = std::make_shared<ApplicationDownloadHandler>(olderClient(), catalog_);
  // Handed over weakly because this object owns the handler, and a strong pointer back could keep
  // both alive. The result returns through applicationListLoaded(), which passes it to listLoaded_
  // without storing it; applicationList_ changes only through setApplicationList() and
  // dropLoginModels().
  std::weak_ptr<ApplicationDownloadDelegate> self =
      std::static_pointer_cast<ApplicationDownloadDelegate>(shared_from_this());
  return applicationDownloadHandler_->loadApplicationList(self);
}

bool SessionModels::isApplicationListReloading() const {
  platform::RunLoop::assertMainThread();
  return applicationDownloadHandler_ && applicationDownloadHandler_->isApplicationListLoading();
}

std::int64_t SessionModels::applicationListAgeInMinutes() const {
  platform::RunLoop::assertMainThread();
  // As -1 is below the limit of 10, applicationListShouldBeReloaded() answers false when there is
  // no list: it judges the age of a list, not its absence.
  if (!applicationList_) return -1;
  const auto wallNow = platform::RunLoop::main().clock()->wallNow();
  // The clock counts from 1970 but initTime() from the platform's reference date, so the offset is
  // subtracted to bring both onto one scale.
  const double now =
      std::chrono::duration<double>(wallNow.time_since_epoch()).count() - platform::Date::referenceDateSince1970;
  // A list filled 600 seconds ago is 10 minutes old and is kept; at 601 seconds the quotient of
  // about 10.02 rounds up to 11 and a reload is due. If the clock is set back to before the fill,
  // the age is zero or negative and the list counts as fresh.
  return static_cast<std::int64_t>(std::ceil((now - applicationList_->initTime()) / 60.0));
}

// --- Compliance --------------------------------------------------------------------------------

void SessionModels::resetComplianceViolations() {
  platform::RunLoop::assertMainThread();
  // Dropped before the notification, so an observer that asks for the model finds none and can
  // start a new load.
  complianceViolationsModel_.reset();
  platform::NotificationCenter::defaultCenter().post(kComplianceViolationsChangedNotification);
}

std::shared_ptr<ComplianceViolationsModel> SessionModels::loadComplianceViolations(ComplianceCompletion completion) {
  platform::RunLoop::assertMainThread();
  // Only a stored result prevents a request. Calls made before the first answer each start their
  // own, and the last answer to arrive is the one kept.
  if (complianceViolationsModel_) return complianceViolationsModel_;
  auto handler = URLConnectionHandler::handler<LoadComplianceViolationsHandler>(olderClient());
  // The completion holds this object strongly, so it lives until the request is finished. That
  // makes no cycle, because no member refers to the handler.
  auto self = shared_from_this();
  const auto catalog = catalog_.lock();
  // If the catalogue session is already gone, the request is made without a device uuid.
  const auto deviceUuid = catalog ? catalog->managedDeviceUuid() : std::nullopt;
  // The running request keeps its handler; the completion must not, or a request whose answer
  // nobody takes (its user left) would keep both forever.
  handler->loadComplianceViolations(
      deviceUuid, [self, token = user_, completion = std::move(completion)](
                      const std::shared_ptr<ComplianceViolationsModel>& model, const platform::ErrorPtr& failure) {
        // The rules of a session that has ended are neither kept nor shown.
        const auto kept = token.current() ? model : nullptr;
        // An answer without a model is stored as well, leaving the cache empty, so the next call
        // asks the server again. For an ended session the cache is left untouched, as it may have
        // been cleared already.
        if (token.current()) self->complianceViolationsModel_ = kept;
        // Runs even when the session has ended, so a waiting caller still hears back. It then gets
        // no model but the failure as it came, so a missing model does not by itself mean that the
        // load failed.
        if (completion) completion(kept, failure);
      });
  return nullptr;
}

// --- Public store, review step, permissions ----------------------------------------------------

bool SessionModels::requestPublicApplications(const std::optional<std::string>& searchText) {
  platform::RunLoop::assertMainThread();
  // Nothing is asked or announced for a user who has left.
  if (!user_.current()) return false;
  if (!requestPublicAppHandler_)
    requestPublicAppHandler_ = std::make_shared<RequestPublicAppHandler>(olderClient(), catalog_);
  if (!nonEmptyText(searchText)) {
    // A search still running would refill the list under the cleared field.
    requestPublicAppHandler_->cancelURLConnection();
    // Takes the same path as a real answer: the hits are emptied and the notification tells the
    // screens, though nothing is sent.
    requestedPublicApplicationsLoaded(std::vector<std::shared_ptr<PublicAppModel>>{});
    return true;
  }
  std::weak_ptr<RequestPublicAppDelegate> self = std::static_pointer_cast<RequestPublicAppDelegate>(shared_from_this());
  // The text holds a value here, because a missing one has already returned above.
  return requestPublicAppHandler_->requestPublicApplications(*searchText, self);
}

bool SessionModels::arePublicApplicationsRequested() const {
  platform::RunLoop::assertMainThread();
  // No handler means that no search has been started since the last release, hence false.
  return requestPublicAppHandler_ && requestPublicAppHandler_->arePublicApplicationsRequested();
}

void SessionModels::requestedPublicApplicationsLoaded(
    const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& apps) {
  platform::RunLoop::assertMainThread();
  // None is stored as an empty list and replaces the earlier hits, so readers cannot tell the two
  // apart. The list is set before the post, for observers that read it at once.
  requestedPublicApps_ = apps.value_or(std::vector<std::shared_ptr<PublicAppModel>>{});
  platform::NotificationCenter::defaultCenter().post(kRequestedPublicApplicationsLoadedNotification);
}

bool SessionModels::loadReviewWorkflowNextStepForAppUuid(const std::string& appUuid, const std::string& versionUuid) {
  platform::RunLoop::assertMainThread();
  if (!loadReviewWorkflowNextStepHandler_)
    loadReviewWorkflowNextStepHandler_ = std::make_shared<LoadReviewWorkflowNextStepHandler>(olderClient());
  std::weak_ptr<LoadReviewWorkflowStepDelegate> self =
      std::static_pointer_cast<LoadReviewWorkflowStepDelegate>(shared_from_this());
  return loadReviewWorkflowNextStepHandler_->loadReviewWorkflowNextStep(self, appUuid, versionUuid);
}

void SessionModels::reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& step,
                                             const std::string& appUuid, const std::string& versionUuid) {
  platform::RunLoop::assertMainThread();
  // Replaces the last step even when the new one is null, so an old step is not mistaken for the
  // answer to this request.
  reviewWorkflowNextStep_ = step;
  // Only the latest step is kept, so the two uuids let an observer check that the answer concerns
  // the version it shows.
  nlohmann::json info = {{"appUuid", appUuid}, {"versionUuid", versionUuid}};
  // This is only a flag: the step itself is read from reviewWorkflowNextStep(). Without a step the
  // key is absent rather than false, so observers must test for its presence.
  if (step) info["nextStep"] = true;
  platform::NotificationCenter::defaultCenter().post(kReviewWorkflowStepLoadedNotification, nullptr, std::move(info));
}

bool SessionModels::loadPermissions(std::shared_ptr<PermissionList> permissions,
                                    const std::shared_ptr<AppVersionModel>& application) {
  platform::RunLoop::assertMainThread();
  if (!loadPermissionsHandler_)
    loadPermissionsHandler_ = std::make_shared<LoadPermissionsHandler>(olderClient(), catalog_);
  std::weak_ptr<LoadPermissionsDelegate> self = std::static_pointer_cast<LoadPermissionsDelegate>(shared_from_this());
  return loadPermissionsHandler_->loadAclPermissions(self, std::move(permissions), application);
}

void SessionModels::permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string& appUuid,
                                      const std::string& versionUuid) {
  platform::RunLoop::assertMainThread();
  // As with the review step, none overwrites the earlier list, and the value is in place before
  // the notification is posted.
  loadedPermissions_ = permissions;
  nlohmann::json info = {{"appUuid", appUuid}, {"versionUuid", versionUuid}};
  if (permissions) info["permissions"] = true;
  platform::NotificationCenter::defaultCenter().post(kPermissionsLoadedNotification, nullptr, std::move(info));
}

// --- What the rules read -----------------------------------------------------------------------

void SessionModels::setUserModel(std::shared_ptr<UserModel> user) {
  userModel_ = std::move(user);
  // Made anew for each user, so the rights match userModel_. Whoever kept an earlier userRights()
  // pointer goes on asking the earlier user.
  userRights_ = userModel_ ? std::make_shared<UserModelRights>(userModel_) : nullptr;
}

std::shared_ptr<const CatalogUserRights> SessionModels::userRights() const { return userRights_; }

bool SessionModels::useCategories() const { return serverSettings_ && serverSettings_->useCategories(); }

bool SessionModels::reviewWorkflowActive() const {
  return reviewWorkflowModel_ && reviewWorkflowModel_->workflowActive();
}

bool SessionModels::anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const {
  if (!applicationList_) return false;
  const auto passes = [&](const Versions& versions) {
    return std::any_of(versions.begin(), versions.end(),
                       [&](const auto& version) { return version && test(versionFacts(*version)); });
  };
  if (passes(applicationList_->developmentApplications())) return true;
  // The step plays no part in the result; only the versions listed under it are tested.
  for (const auto& [step, versions] : applicationList_->reviewApplications().entries()) {
    if (passes(versions)) return true;
  }
  return passes(applicationList_->releaseApplications());
}

std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> SessionModels::allAppVersionsSorted() const {
  if (!applicationList_) return std::nullopt;
  const auto& sorted = applicationList_->apps().allAppsSorted();
  // The pointers are converted one by one into a new vector, because vectors of different pointer
  // types do not convert. Order is kept, and the versions are shared, not copied.
  return std::vector<std::shared_ptr<CatalogueVersion>>(sorted.begin(), sorted.end());
}

std::vector<std::shared_ptr<CatalogueVersion>> SessionModels::versionsOfApp(const std::string& appUuid) const {
  if (!applicationList_) return {};
  const auto& apps = applicationList_->apps().apps();
  const auto app = apps.find(appUuid);
  if (app == apps.end()) return {};
  // Held in a local so that begin() and end() come from one container, even if versions() returns
  // by value.
  const auto versions = app->second.versions();
  return {versions.begin(), versions.end()};
}

}  // namespace brenvold
