// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/App.h"
#include "app/session/ReviewStep.h"

namespace brenvold {

class CatalogSession;

class AppVersionModel;
class ReviewApplications;

/// The store's per-app view of the catalogue: one `App` per app uuid, the version that stands for
/// each app sorted for the "All" list, and the review steps of the review lists. Refilled by the
/// list model on every load. Main thread only.
class ApplicationsModel {
 public:
  ApplicationsModel() = default;
  /// Moved only: the keys view the entries' uuids.
  ApplicationsModel(const ApplicationsModel&) = delete;
  ApplicationsModel& operator=(const ApplicationsModel&) = delete;
  ApplicationsModel(ApplicationsModel&&) = default;
  ApplicationsModel& operator=(ApplicationsModel&&) = default;

  void addAppVersion(const std::shared_ptr<AppVersionModel>& version);
  void initializeAfterLoadingAllApps();
  void initializeReviewStepsWithReviewApplications(const ReviewApplications* reviewApplications);
  /// Empties the apps and the sorted list; the review steps stay.
  void removeAllObjects();

  /// By name without case and locale, then by default rank; a missing name orders by rank alone.
  static bool sortsBefore(const AppVersionModel& a, const AppVersionModel& b);

  /// By app uuid, each key a view of its entry's own uuid.
  const std::map<std::string_view, App>& apps() const { return apps_; }
  const std::vector<std::shared_ptr<AppVersionModel>>& allAppsSorted() const { return allAppsSorted_; }
  const std::vector<ReviewStep>& reviewSteps() const { return reviewSteps_; }

 private:
  std::map<std::string_view, App> apps_;
  std::vector<std::shared_ptr<AppVersionModel>> allAppsSorted_;
  std::vector<ReviewStep> reviewSteps_;
};

/// The store's version lists.
using SelectAppListType = std::int32_t;

namespace AppListType {
inline constexpr SelectAppListType all = 1;
inline constexpr SelectAppListType release = 2;
inline constexpr SelectAppListType topRated = 3;
inline constexpr SelectAppListType topDownloads = 4;
inline constexpr SelectAppListType updates = 5;
inline constexpr SelectAppListType review = 6;
inline constexpr SelectAppListType development = 7;
inline constexpr SelectAppListType requestPublicApp = 8;

/// The title key of a list type ("Unknown" outside the table).
const char* titleKey(SelectAppListType type);
/// The localized title.
std::string title(SelectAppListType type);
/// The versions of a list from the session's current lists (empty without a list, and always
/// for the review type: review lists come from `reviewAppVersions`).
std::vector<std::shared_ptr<AppVersionModel>> appVersions(const CatalogSession& session, SelectAppListType type);
}  // namespace AppListType

/// The review list of a step of the session's lists, or without step the "All" list (else the
/// first list).
std::vector<std::shared_ptr<AppVersionModel>> reviewAppVersions(const CatalogSession& session, const ReviewStep* step);
bool hasReviewAppVersions(const CatalogSession& session, const ReviewStep& step);
/// Whether the review lists still hold the step's key (an emptied step is still there).
bool containsReviewStep(const CatalogSession& session, const ReviewStep& step);
/// Installs every version of the session's update list, then tells each that its actions changed.
void installAllUpdates(CatalogSession& session);

}  // namespace brenvold
