// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/session/AppListAnswer.h"
#include "app/session/ApplicationsModel.h"
#include "app/session/CategoryModel.h"
#include "app/session/ReviewApplications.h"

namespace brenvold {

class AppVersionModel;
class CatalogSession;

/// The catalogue as the screens need it: every version of the app list filed into the released,
/// review (all, assigned to the user, one list per workflow step), development and update lists,
/// the categories and the store's per-app model. Refilled in place on every load, so a screen
/// holding one of its lists sees the new content. Main thread only.
class ApplicationListModel {
 public:
  using Versions = std::vector<std::shared_ptr<AppVersionModel>>;
  static constexpr const char* kApplicationListLoadedNotification = "ApplicationListLoadedNotification";

  /// A list filled from the text of an app-list answer; none when the text is no JSON.
  static std::shared_ptr<ApplicationListModel> initWithAnswer(std::string_view answer,
                                                              std::weak_ptr<CatalogSession> dataManager);
  /// The same of an answer held as a tree.
  static std::shared_ptr<ApplicationListModel> initWithJson(const nlohmann::json& answer,
                                                            std::weak_ptr<CatalogSession> dataManager);
  explicit ApplicationListModel(std::weak_ptr<CatalogSession> dataManager) : dataManager_(std::move(dataManager)) {}

  /// The versions of an app-list answer in the answer's order, each with its rank among the
  /// released ones; none when the text is no JSON (or nests deeper than 32 levels) or too large
  /// (`reading` then says which).
  static std::optional<Versions> versionsOfAnswer(std::string_view answer,
                                                  const std::weak_ptr<CatalogSession>& dataManager,
                                                  AppListAnswer::Reading* reading = nullptr);
  /// Refills every list from the text of an app-list answer; changes nothing when it is not read.
  AppListAnswer::Reading reinitWithAnswer(std::string_view answer);
  /// Refills every list from the versions of an answer.
  void reinitWithVersions(const Versions& versions);
  /// Recomputes every version's actions and the update lists.
  void validateActionTypes();
  /// Moves a version whose release state just changed between the state lists.
  void validateStatusForApp(const std::shared_ptr<AppVersionModel>& version);

  /// The last released version of the app in the answer, or none.
  std::shared_ptr<AppVersionModel> applicationForAppUuid(const std::string& appUuid) const;
  std::shared_ptr<CategoryModel> categoryWithName(const std::string& name) const;
  /// Released versions, best rated (most downloaded) first; sorted on first read after a fill.
  const Versions& topRatedApplications();
  const Versions& topDownloadedApplications();

  std::size_t updateCount() const { return updateApplications_.size(); }
  std::size_t reviewAssignedToMeCount() const;
  std::size_t reviewCount() const;
  std::size_t applicationIconBadgeNumber() const { return updateCount() + reviewAssignedToMeCount(); }

  using Categories = std::vector<std::shared_ptr<CategoryModel>>;
  const Categories& categories() const { return *categories_; }
  /// The same list, which a fill replaces (never none): a screen keeps the one it shows.
  const std::shared_ptr<const Categories>& categoryList() const { return categories_; }
  const ApplicationsModel& apps() const { return apps_; }
  ApplicationsModel& apps() { return apps_; }
  const Versions& releaseApplications() const { return releaseApplications_; }
  /// The last released version of each app (of those with an app uuid), sorted by app uuid.
  const Versions& releaseApplicationsDict() const { return releaseApplicationsDict_; }
  const Versions& updateApplications() const { return updateApplications_; }
  const Versions& legacyInstalledApplications() const { return legacyInstalledApplications_; }
  const ReviewApplications& reviewApplications() const { return reviewApplications_; }
  const Versions& developmentApplications() const { return developmentApplications_; }
  /// Time of the last fill in seconds since 2001-01-01 00:00:00 UTC.
  double initTime() const { return initTime_; }

 private:
  bool workflowActive() const;

  std::weak_ptr<CatalogSession> dataManager_;
  std::shared_ptr<const Categories> categories_ = std::make_shared<const Categories>();
  ApplicationsModel apps_;
  Versions releaseApplications_;
  /// Looked up by app uuid in its order: a tree would add a node and a copy of the uuid per app.
  Versions releaseApplicationsDict_;
  std::optional<Versions> topRatedApplications_;
  std::optional<Versions> topDownloadedApplications_;
  Versions updateApplications_;
  Versions legacyInstalledApplications_;
  ReviewApplications reviewApplications_;
  Versions developmentApplications_;
  double initTime_ = 0;
};

}  // namespace brenvold
