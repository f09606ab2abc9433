// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationsModel.h"

#include <algorithm>

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/PublicAppModel.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/LocalizableKey.h"

namespace brenvold {

// Groups catalogue versions into one entry per app uuid, picks and sorts one version to stand for
// each app, and answers which versions a store list or a review step shows. Versions have to be
// added before initializeAfterLoadingAllApps(), because the sorted list is a snapshot that a later
// addition does not change. The free functions keep no state: they read the session's current
// application list on each call and answer empty or false when there is none.
void ApplicationsModel::addAppVersion(const std::shared_ptr<AppVersionModel>& version) {
  if (!version) return;
  const auto& appUuid = version->storedAppUuid();
  if (!appUuid) return;
  auto [it, created] = apps_.try_emplace(*appUuid);
  if (created) {
    // Keyed anew by the entry's own copy of the uuid: the version's may go before the entry.
    auto entry = apps_.extract(it);
    // The uuid is copied first because the new key views that copy. A key can only be changed
    // while its node is out of the map, and extracting and reinserting never moves the App itself,
    // so the view stays valid.
    entry.mapped().appUuid = *appUuid;
    entry.key() = *entry.mapped().appUuid;
    it = apps_.insert(std::move(entry)).position;
  }
  it->second.add(version);
}

bool ApplicationsModel::sortsBefore(const AppVersionModel& a, const AppVersionModel& b) {
  if (a.name() && b.name()) {
    const int byName = compareWithoutCase(*a.name(), *b.name());
    // Equal names fall through to the rank: "Maps" with rank 2 comes before "maps" with rank 5,
    // while two different names never get as far as their ranks.
    if (byName != 0) return byName < 0;
  }
  return a.defaultRank() < b.defaultRank();
}

void ApplicationsModel::initializeAfterLoadingAllApps() {
  std::vector<std::shared_ptr<AppVersionModel>> versions;
  versions.reserve(apps_.size());
  for (const auto& [uuid, app] : apps_) {
    // Each app gives at most one version, release before review before development. An app with
    // only a review and a development version is shown by the review one.
    if (app.releaseVersion)
      versions.push_back(app.releaseVersion);
    else if (app.reviewVersion)
      versions.push_back(app.reviewVersion);
    else if (app.developmentVersion)
      versions.push_back(app.developmentVersion);
  }
  // Versions that tie in name and rank keep the map's order, which is by app uuid.
  std::stable_sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) { return sortsBefore(*a, *b); });
  allAppsSorted_ = std::move(versions);
}

void ApplicationsModel::initializeReviewStepsWithReviewApplications(const ReviewApplications* reviewApplications) {
  // Null leaves the earlier steps in place, whereas lists without entries replace them with
  // nothing.
  if (!reviewApplications) return;
  std::vector<ReviewStep> steps;
  for (const auto& [key, list] : reviewApplications->entries()) {
    // A key that gives no step is skipped; the others keep the order of the lists.
    if (auto step = ReviewStep::fromKey(key)) steps.push_back(std::move(*step));
  }
  reviewSteps_ = std::move(steps);
}

void ApplicationsModel::removeAllObjects() {
  apps_.clear();
  allAppsSorted_.clear();
}

namespace AppListType {

const char* titleKey(SelectAppListType type) {
  switch (type) {
    case all:
      return platform::localizableKey("All");
    case release:
      return platform::localizableKey("Release");
    case topRated:
      return platform::localizableKey("Top Rated");
    case topDownloads:
      return platform::localizableKey("Top Downloads");
    case updates:
      return platform::localizableKey("Updates");
    case review:
      return platform::localizableKey("Review");
    case development:
      return platform::localizableKey("Development");
    case requestPublicApp:
      return platform::localizableKey("RequestPublicApp");
    // The type is a plain integer, so values such as 0 or 9 can arrive here.
    default:
      return platform::localizableKey("Unknown");
  }
}

std::string title(SelectAppListType type) { return localizedStringForKey(titleKey(type)); }

std::vector<std::shared_ptr<AppVersionModel>> appVersions(const CatalogSession& session, SelectAppListType type) {
  const auto list = session.applicationList();
  if (!list) return {};
  switch (type) {
    case all:
      return list->apps().allAppsSorted();
    case release:
      return list->releaseApplications();
    case topRated:
      return list->topRatedApplications();
    case topDownloads:
      return list->topDownloadedApplications();
    case updates:
      return list->updateApplications();
    case development:
      return list->developmentApplications();
    case requestPublicApp: {
      // The hits point to PublicAppModel, so the result is built element by element, converting
      // each pointer to its base type; the models themselves are shared, not copied.
      const auto& hits = session.requestedPublicApps();
      std::vector<std::shared_ptr<AppVersionModel>> out(hits.begin(), hits.end());
      return out;
    }
    default:
      return {};
  }
}

}  // namespace AppListType

std::vector<std::shared_ptr<AppVersionModel>> reviewAppVersions(const CatalogSession& session, const ReviewStep* step) {
  const auto list = session.applicationList();
  if (!list) return {};
  // This reference points into the list, which the local pointer above keeps alive until the
  // result is copied out.
  const auto& review = list->reviewApplications();
  if (step) {
    // A step whose key is gone gives an empty result and does not fall back to the "All" list.
    const auto* versions = review.find(step->key());
    return versions ? *versions : ReviewApplications::List{};
  }
  if (const auto* versions = review.find(ReviewStep::all()->key())) return *versions;
  return review.empty() ? ReviewApplications::List{} : review.entries().front().second;
}

bool hasReviewAppVersions(const CatalogSession& session, const ReviewStep& step) {
  const auto list = session.applicationList();
  if (!list) return false;
  const auto* versions = list->reviewApplications().find(step.key());
  // An emptied step answers false here, although containsReviewStep() still answers true for it.
  return versions && !versions->empty();
}

bool containsReviewStep(const CatalogSession& session, const ReviewStep& step) {
  const auto list = session.applicationList();
  return list && list->reviewApplications().find(step.key()) != nullptr;
}

void installAllUpdates(CatalogSession& session) {
  // This is a copy, so the loop below reaches the same versions that were handed over for
  // installing, even if the session's update list changes meanwhile.
  const auto updates = AppListType::appVersions(session, AppListType::updates);
  if (updates.empty()) return;
  session.installApplications(updates);
  for (const auto& version : updates) version->postActionTypeChanged();
}

}  // namespace brenvold
