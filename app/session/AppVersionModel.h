// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session/ApplicationActionType.h"
#include "app/session/AppstoreOperationModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/CatalogueVersion.h"
#include "app/session/NameOrder.h"
#include "app/session/PackedText.h"
#include "app/session/PermissionModel.h"
#include "app/session/ReviewWorkflowStepModel.h"
#include "kit/devices/AppVersionModelProtocol.h"
#include "platform/foundation/Color.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvold {

class URLConnection;
struct AppListApp;
struct AppListVersion;

/// One version of one catalogue app, built from a version object of the app list together with
/// its app object. Besides the parsed fields it answers the device-dependent questions (suits
/// this device, expired, can open or install), computes its offered actions and sends its review
/// decisions. Main thread only.
class AppVersionModel : public CatalogueVersion, public std::enable_shared_from_this<AppVersionModel> {
 public:
  using Date = std::chrono::system_clock::time_point;
  using Json = nlohmann::json;

  static constexpr const char* kActionTypeChangedNotification = "Notify_ApplicationActionTypeChanged";

  /// A plain version: every field empty, no action map and no session.
  AppVersionModel();
  ~AppVersionModel() override;
  AppVersionModel(const AppVersionModel&) = delete;
  AppVersionModel& operator=(const AppVersionModel&) = delete;

  /// What the versions of one app of an answer hold of it, made once and shared by them.
  struct App {
    std::optional<std::string> uuid, type, bundleId, defaultName;
    float rating = 0;
    std::int32_t ratingCount = 0;
    /// The category names (none: no names), a list of its own that the filings of the catalogue
    /// keep and point into.
    std::shared_ptr<const std::vector<std::string>> categories;
    /// The app has no categories: its versions are filed under the one that says so.
    bool uncategorized = false;
    /// The access lists per release state as the answer held them (an object of lists of
    /// "uuid:mode" texts): their models are made where a form asks, not for every app read.
    Json acl;
    std::optional<AppstoreOperationModel> allowedAppstoreOperations;
    /// The session the versions belong to: the same for all of a catalogue.
    std::weak_ptr<CatalogSession> session;
  };
  /// The part of app `app` of an app-list answer that its versions of `session` share (the
  /// operations the user may do read where the session's user has split permissions). The app's
  /// category names are taken: they move into the part.
  static std::shared_ptr<const App> appOfRecord(AppListApp& app, const std::shared_ptr<CatalogSession>& session);

  /// Version `version` of an app-list answer (the version's texts are taken over) of the app part
  /// `app`, its links read below `server` (the older client's server URL). Missing or mistyped
  /// values leave their field empty.
  static std::shared_ptr<AppVersionModel> initWithRecord(AppListVersion&& version, std::shared_ptr<const App> app,
                                                         std::int32_t defaultRank,
                                                         std::weak_ptr<CatalogSession> dataManager,
                                                         const std::optional<std::string>& server);
  /// The same of the app's record.
  static std::shared_ptr<AppVersionModel> initWithRecord(AppListVersion&& version, AppListApp& app,
                                                         std::int32_t defaultRank,
                                                         std::weak_ptr<CatalogSession> dataManager,
                                                         const std::optional<std::string>& server);
  /// The same of a version object and its app object held as trees.
  static std::shared_ptr<AppVersionModel> initWithJson(const Json& version, const Json& app, std::int32_t defaultRank,
                                                       std::weak_ptr<CatalogSession> dataManager);

  // AppVersionModelProtocol
  std::optional<std::string> appUuid() const override { return app_->uuid; }
  /// The app uuid, read where it is kept (`appUuid()` hands out a copy, as the devices' protocol has it).
  const std::optional<std::string>& storedAppUuid() const { return app_->uuid; }
  std::optional<std::string> uuid() const override { return uuid_.value(); }
  std::optional<std::string> bundleId() const override { return app_->bundleId; }
  std::optional<std::string> version() const override { return version_.value(); }

  void setAppUuid(std::optional<std::string> value) { editApp().uuid = std::move(value); }
  void setUuid(const std::optional<std::string>& value) { uuid_ = value; }
  void setBundleId(std::optional<std::string> value) { editApp().bundleId = std::move(value); }
  void setVersion(const std::optional<std::string>& value) { version_ = value; }
  void setType(std::optional<std::string> value) { editApp().type = std::move(value); }
  void setName(std::optional<std::string> value) { name_ = std::move(value); }
  void setLinkUrl(std::optional<std::string> value) { editDetails().linkUrl = std::move(value); }
  virtual void setIconUrl(std::optional<std::string> value) { editDetails().iconUrl = std::move(value); }

  std::int32_t defaultRank() const { return defaultRank_; }
  std::int32_t downloadCount() const { return downloadCount_; }
  std::int32_t installCount() const { return installCount_; }
  const std::optional<std::string>& assigneeUuid() const { return rare().assigneeUuid; }
  std::optional<std::string> type() const override { return app_->type; }
  /// The version's name, else the app's default name.
  const std::optional<std::string>& name() const { return name_ ? name_ : app_->defaultName; }
  const std::vector<std::string>& categories() const { return *categoryList(); }
  /// The same list as the app part holds it: one for all the app's versions, which outlives them.
  const std::shared_ptr<const std::vector<std::string>>& categoryList() const;
  const std::optional<std::string>& developerName() const { return rare().developerName; }
  const std::optional<std::string>& developerWeb() const { return rare().developerWeb; }
  const std::optional<std::string>& developerEmail() const { return rare().developerEmail; }
  const std::optional<std::string>& keywords() const { return details().keywords; }
  const std::optional<std::string>& changelog() const { return details().changelog; }
  const std::optional<std::string>& copyright() const { return rare().copyright; }
  std::optional<Date> modifiedDate() const { return hasModifiedDate_ ? std::optional(modifiedDate_) : std::nullopt; }
  const std::optional<Date>& expirationDate() const { return rare().expirationDate; }
  const std::optional<std::string>& osVersion() const { return rare().osVersion; }
  const std::optional<std::string>& osVersionNumber() const { return rare().osVersionNumber; }
  const std::optional<std::string>& releaseStatus() const { return *releaseStatus_; }
  std::optional<Date> releaseDate() const { return hasReleaseDate_ ? std::optional(releaseDate_) : std::nullopt; }
  const std::optional<std::string>& deviceType() const { return rare().deviceType; }
  const std::optional<std::string>& linkUrl() const { return details().linkUrl; }
  virtual const std::optional<std::string>& iconUrl() const { return details().iconUrl; }
  const std::optional<std::string>& appScheme() const { return rare().appScheme; }
  const std::optional<std::string>& verScheme() const { return rare().verScheme; }
  float appRating() const { return app_->rating; }
  std::int32_t appRatingCount() const { return app_->ratingCount; }
  float verRating() const { return verRating_; }
  std::int32_t verRatingCount() const { return verRatingCount_; }
  bool isPrerenderedIcon() const { return isPrerenderedIcon_; }
  bool blockAction() const { return blockAction_; }
  const std::optional<std::string>& appDescription() const { return details().appDescription; }
  const std::vector<std::string>& screenshotUrls() const { return details().screenshotUrls; }
  /// None on a plain version (it never computed actions).
  const std::optional<ActionTypes>& actionTypes() const { return actionTypes_; }
  void setActionTypes(std::optional<ActionTypes> value) { actionTypes_ = std::move(value); }
  /// The same app's versions in review and in development: one list that all the app's released
  /// versions point to.
  struct SameAppVersions {
    std::vector<std::shared_ptr<AppVersionModel>> reviewVersions, developmentVersions;
  };
  const std::vector<std::shared_ptr<AppVersionModel>>& reviewVersions() const { return sameApp().reviewVersions; }
  const std::vector<std::shared_ptr<AppVersionModel>>& developmentVersions() const {
    return sameApp().developmentVersions;
  }
  void setSameAppVersions(std::shared_ptr<const SameAppVersions> versions) { sameApp_ = std::move(versions); }
  const std::shared_ptr<const ReviewWorkflowStepModel>& workflowStep() const { return rare().workflowStep; }
  const std::shared_ptr<const ReviewWorkflowStepModel>& workflowNextStep() const { return decision().workflowNextStep; }
  void setWorkflowNextStep(std::shared_ptr<const ReviewWorkflowStepModel> step) {
    editDecision().workflowNextStep = std::move(step);
  }
  /// Takes a loaded next step for the review form: the step, and the target state whose
  /// permissions a split load compares ("REVIEW" with a next step, "RELEASE" without).
  void applyWorkflowNextStep(std::shared_ptr<const ReviewWorkflowStepModel> step);
  /// Access lists of the app per release state (a state whose value is no list has none), made at
  /// each call.
  std::map<std::string, PermissionList> acl() const;
  const std::optional<std::string>& splitPermissionNextStep() const { return decision().splitPermissionNextStep; }
  void setSplitPermissionNextStep(std::optional<std::string> value) {
    editDecision().splitPermissionNextStep = std::move(value);
  }
  float rating() const { return rating_; }
  std::int32_t ratingCount() const { return ratingCount_; }
  std::optional<std::string> bundleVersion() const override { return rare().bundleVersion; }
  const std::optional<std::string>& bundleShortVersionString() const { return rare().bundleShortVersionString; }
  std::optional<Json> platforms() const;
  std::int64_t downloadSize() const { return downloadSize_; }
  const std::optional<std::string>& downloadUrl() const { return rare().downloadUrl; }
  const std::optional<AppstoreOperationModel>& allowedAppstoreOperations() const {
    return app_->allowedAppstoreOperations;
  }
  const std::optional<std::string>& destReleaseStatus() const { return decision().destReleaseStatus; }
  std::int32_t requestState() const { return decision().requestState; }
  /// Whether the last review request was refused or failed (until the next one starts).
  bool lastRequestFailed() const { return decision().lastRequestFailed; }
  bool forApprove() const { return decision().forApprove; }

  // Detail rows
  /// [{"content": description}], or none without description.
  std::optional<Json> descriptionJson() const;
  /// The labelled rows of the detail screen's information section.
  Json informationJson() const;
  platform::Color releaseColor() const;

  // Device and time checks
  bool isSuitableForOSVersion() const;
  bool isSuitableForDevice() const;
  bool isDeviceSupportedByApp() const;
  bool isExpired() const;

  bool canOpen() const;
  bool canInstallNativeApp() const;
  bool canRateApp() const { return isStatusRelease(); }
  bool isStatusRelease() const { return *releaseStatus_ == "RELEASE"; }
  bool isStatusReadyToRelease() const;
  bool isActionRunning() const;
  std::int64_t detectInstallationStatus() const;

  /// Hands the web link or store page to the platform; whether it was opened.
  bool open();
  /// Queues the native install; whether it was queued.
  bool installApplication();
  /// This version, or the first review then development version with that version text.
  std::shared_ptr<AppVersionModel> getAppVersionModel(const std::string& versionText);

  // Comparators for sorting: negative, 0 or positive as this version sorts before, with or after.
  int compareByDefault(const AppVersionModel& other) const;
  int compareByDefaultRank(const AppVersionModel& other) const;
  int compareByDownloadRank(const AppVersionModel& other) const;
  int compareByRatingRank(const AppVersionModel& other) const;

  // Offered actions
  bool hasActions() const { return actionTypes_ && !actionTypes_->empty(); }
  bool showMenu() const { return actionTypes_ && actionTypes_->count() > 1; }
  bool offers(ApplicationActionType code) const { return actionTypes_ && actionTypes_->contains(code); }
  /// Whether the main action may run now.
  bool canDoAction() const;
  /// Recomputes the offered actions from the type, install state, rights and configuration.
  virtual void validateActionType();
  /// Registers for this version's action changes only.
  [[nodiscard]] platform::NotificationCenter::ObserverToken addActionTypeChangedObserver(
      std::function<void(const platform::Notification&)> handler) const;
  /// Registers `handler` for this version's action changes on behalf of `observer`, once per
  /// observer. This version holds the registration: it ends with the version (or when the
  /// observer is gone and another registers).
  void addActionTypeChangedObserver(const std::shared_ptr<const void>& observer,
                                    std::function<void(const platform::Notification&)> handler) const;
  /// Recomputes the actions, then tells the observers (synchronously).
  void postActionTypeChanged() override;

  // Review decisions (the review form is their caller)
  /// The comment, with the localized note appended for a native version not installed here.
  std::string prepareCommentWithNoteIfAppIsNotInstalled(bool approve, const std::string& comment) const;
  /// Picks approve, reject or move by the release state; whether a request was started.
  bool requestAction(bool approve, const std::string& comment);
  bool approveApplication(const std::string& comment, const std::string& releaseStatus);
  bool rejectApplication(const std::string& comment, const std::string& releaseStatus);
  bool moveApplication(const std::string& comment, const std::string& releaseStatus);
  bool releaseApplicationToState(const std::string& releaseStatus);

  static constexpr std::int32_t kApproveRequest = 0;
  static constexpr std::int32_t kRejectRequest = 1;
  static constexpr std::int32_t kMoveRequest = 2;
  static constexpr std::int32_t kReleaseRequest = 3;

 protected:
  class ConnectionEvents;
  /// Starts this version's one request (`url`, made by `OlderRequest`; optional JSON body) and
  /// notes its kind; false without a server, when no URL results or the connection could not be made.
  bool startRequest(const std::string& url, const std::optional<Json>& body, const std::string& method,
                    std::int32_t requestState);
  void cancelRequest();
  /// Connection events, on the main loop.
  virtual void responseReceived(URLConnection& connection);
  virtual void loadingFinished(URLConnection& connection) { (void)connection; }
  virtual void loadingFailed(URLConnection& connection);
  bool sendReviewRequest(const char* action, const std::string& comment, const std::string& releaseStatus,
                         bool alwaysComment, std::int32_t requestState);

  std::shared_ptr<CatalogSession> session() const { return app_->session.lock(); }
  /// Places the version in `session` (a part of its own where its app part is shared with others).
  void setSession(std::weak_ptr<CatalogSession> session);
  /// The running request's connection, none where none runs.
  const std::shared_ptr<URLConnection>& connection() const { return decision().connection; }
  /// Lets go of the connection of a request that ended.
  void dropConnection() {
    if (decision_) decision_->connection.reset();
  }

  /// What only some versions carry (detail texts, constraints, bundle and file facts, access lists,
  /// an expiry, a review step and its assignee), kept apart so that a version of a large catalogue
  /// stays small.
  struct Rare {
    std::optional<std::string> developerName, developerWeb, developerEmail, copyright;
    std::optional<std::string> osVersion, osVersionNumber, appScheme, verScheme, deviceType;
    std::optional<std::string> bundleVersion, bundleShortVersionString, downloadUrl;
    std::optional<Date> expirationDate;
    std::optional<std::string> assigneeUuid;
    std::shared_ptr<const ReviewWorkflowStepModel> workflowStep;
    /// A release state other than the known ones.
    std::optional<std::string> otherReleaseStatus;
  };
  /// The rare fields, all empty while none was set.
  const Rare& rare() const;
  const SameAppVersions& sameApp() const {
    static const SameAppVersions none;
    return sameApp_ ? *sameApp_ : none;
  }
  /// What the detail page shows of a version beyond its name, kept apart so that a version that
  /// carries none of it costs little.
  struct Details {
    std::optional<std::string> keywords, changelog, appDescription, linkUrl, iconUrl;
    std::vector<std::string> screenshotUrls;
  };
  /// The details, all empty while none was set.
  const Details& details() const;
  /// The details to set, made on first use.
  Details& editDetails();
  /// The rare fields to set, made on first use.
  Rare& editRare();
  /// A review decision on this version: its next step and target state, and how its request went;
  /// and the request the version runs (a review decision's or another), with its kind.
  struct Decision {
    std::shared_ptr<const ReviewWorkflowStepModel> workflowNextStep;
    std::optional<std::string> destReleaseStatus, splitPermissionNextStep;
    bool forApprove = false;
    bool lastRequestFailed = false;
    std::int32_t requestState = 0;
    std::shared_ptr<URLConnection> connection;
  };
  /// The decision's fields, all empty before one was prepared.
  const Decision& decision() const;
  /// The decision's fields to set, made on first use.
  Decision& editDecision();
  /// The app part to set: one of the version's own where it is shared.
  App& editApp();
  void setReleaseStatus(std::optional<std::string> status);
  void setModifiedDate(std::optional<Date> date) {
    hasModifiedDate_ = date.has_value();
    modifiedDate_ = date.value_or(Date{});
  }
  void setReleaseDate(std::optional<Date> date) {
    hasReleaseDate_ = date.has_value();
    releaseDate_ = date.value_or(Date{});
  }
  void validateAppInstallActions(const CatalogSession& session);

  std::int32_t defaultRank_ = 0;
  std::int32_t downloadCount_ = 0;
  std::int32_t installCount_ = 0;
  std::shared_ptr<const App> app_;  ///< never none
  /// Of a released version, where its app has versions in review or development.
  std::shared_ptr<const SameAppVersions> sameApp_;
  std::optional<std::string> name_;
  PackedText uuid_, version_;
  /// A known state's one text shared by every version, or the rare fields' own.
  const std::optional<std::string>* releaseStatus_;
  Date modifiedDate_{};  ///< where `hasModifiedDate_`
  Date releaseDate_{};   ///< where `hasReleaseDate_`
  float verRating_ = 0;
  std::int32_t verRatingCount_ = 0;
  bool isPrerenderedIcon_ = false;
  bool blockAction_ = false;
  bool hasModifiedDate_ = false;
  bool hasReleaseDate_ = false;
  std::optional<ActionTypes> actionTypes_;
  float rating_ = 0;
  std::int32_t ratingCount_ = 0;
  std::int64_t downloadSize_ = 0;
  std::unique_ptr<Details> details_;
  /// The platforms as compact JSON text, where the answer gives them: most versions carry no other
  /// detail, and a text of its own costs them far less than the details' block.
  std::unique_ptr<const std::string> platforms_;
  std::unique_ptr<Rare> rare_;
  std::unique_ptr<Decision> decision_;
  /// Made at the first observer held: most versions have none.
  using HeldObservers = std::vector<std::pair<std::weak_ptr<const void>, platform::NotificationCenter::ObserverToken>>;
  mutable std::unique_ptr<HeldObservers> heldObservers_;
};

/// The size row of the information section: "N Bytes", "N KB" or "N MB" (rounded, halves up).
std::string formattedDownloadSize(std::int64_t bytes);

}  // namespace brenvold
