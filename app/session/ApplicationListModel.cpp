// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationListModel.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/olderclient/OlderClientSession.h"
#include "app/session/AppListAnswer.h"
#include "app/session/AppVersionModel.h"
#include "app/session/NameOrder.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/SessionReadPass.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvold {

namespace {

using Versions = ApplicationListModel::Versions;

/// The app uuid of a version of the released versions' list (which holds only versions with one).
const std::string& appUuidOf(const std::shared_ptr<AppVersionModel>& version) { return *version->storedAppUuid(); }

void sortByDefault(Versions& versions) {
  std::stable_sort(versions.begin(), versions.end(),
                   [](const auto& a, const auto& b) { return a->compareByDefault(*b) < 0; });
}

bool holds(const Versions& versions, const std::shared_ptr<AppVersionModel>& version) {
  return std::find(versions.begin(), versions.end(), version) != versions.end();
}

bool removeFrom(Versions& versions, const std::shared_ptr<AppVersionModel>& version) {
  const auto before = versions.size();
  std::erase(versions, version);
  return versions.size() != before;
}

void logVersions(const char* title, const Versions& versions) {
  if (versions.empty()) return;
  platform::Log::debug("catalog", [&] {
    std::string text = std::string("validateActionTypes ") + title + ":\n";
    for (const auto& version : versions) {
      std::string titles;
      if (version->actionTypes()) {
        for (const auto& [code, t] : version->actionTypes()->entries()) titles += (titles.empty() ? "" : ",") + t;
      }
      text += "  '" + version->name().value_or("") + "' " + version->version().value_or("") + " " +
              (titles.empty() ? "None" : titles) + "\n";
    }
    return text;
  });
}

}  // namespace

std::shared_ptr<ApplicationListModel> ApplicationListModel::initWithAnswer(std::string_view answer,
                                                                           std::weak_ptr<CatalogSession> dataManager) {
  auto model = std::make_shared<ApplicationListModel>(std::move(dataManager));
  if (model->reinitWithAnswer(answer) != AppListAnswer::Reading::read) return nullptr;
  return model;
}

std::shared_ptr<ApplicationListModel> ApplicationListModel::initWithJson(const nlohmann::json& answer,
                                                                         std::weak_ptr<CatalogSession> dataManager) {
  return initWithAnswer(platform::dumpJson(answer), std::move(dataManager));
}

std::optional<Versions> ApplicationListModel::versionsOfAnswer(std::string_view text,
                                                               const std::weak_ptr<CatalogSession>& dataManager,
                                                               AppListAnswer::Reading* reading) {
  Versions versions;
  std::int32_t rank = 0;
  const auto session = dataManager.lock();
  const auto older = session ? session->olderClient() : nullptr;
  const auto server = older ? older->serverUrl() : std::nullopt;
  const auto restart = [&] {
    versions.clear();
    rank = 0;
  };
  const auto addApp = [&](AppListApp& app) {
    if (!app.versions) return;
    // What the app's versions share is made once.
    const auto shared = AppVersionModel::appOfRecord(app, session);
    // Room for the app's versions at once (a long list grows no block twice its size), and by
    // doubling across many apps.
    const std::size_t needed = versions.size() + app.versions->views.size() + app.versions->elements.size();
    if (needed > versions.capacity()) versions.reserve(std::max(needed, 2 * versions.capacity()));
    app.versions->forEach([&](OlderObject<AppListVersion>&& version) {
      // An element that is no version object is skipped.
      if (!version.isObject) return;
      versions.push_back(AppVersionModel::initWithRecord(std::move(version.record), shared, rank, dataManager, server));
      if (versions.back()->releaseStatus() == "RELEASE") ++rank;
    });
  };
  const auto read = AppListAnswer::forEachApp(text, restart, addApp);
  if (reading) *reading = read;
  if (read != AppListAnswer::Reading::read) return std::nullopt;
  return versions;
}

AppListAnswer::Reading ApplicationListModel::reinitWithAnswer(std::string_view answer) {
  // What the reading makes and the lists built of it count as one, whichever road read the text:
  // built aside, and taken over only where all of it stayed within what the answer's size allows.
  ApplicationListModel built(dataManager_);
  auto reading = AppListAnswer::Reading::read;
  const auto verdict = platform::AnswerMeter::measure(platform::json_detail::recordBudget(answer.size()), [&](auto&) {
    if (const auto versions = versionsOfAnswer(answer, dataManager_, &reading)) built.reinitWithVersions(*versions);
  });
  if (reading != AppListAnswer::Reading::read) return reading;
  if (verdict.overBudget) {
    logUndecodedOlderAnswer(platform::json_detail::tooLargeText(answer.size()), "The app list");
    return AppListAnswer::Reading::tooLarge;
  }
  // Assigned in place: a screen holding one of the lists sees the new content.
  initTime_ = built.initTime_;
  categories_ = std::move(built.categories_);
  apps_ = std::move(built.apps_);
  releaseApplications_ = std::move(built.releaseApplications_);
  releaseApplicationsDict_ = std::move(built.releaseApplicationsDict_);
  topRatedApplications_.reset();
  topDownloadedApplications_.reset();
  updateApplications_ = std::move(built.updateApplications_);
  legacyInstalledApplications_ = std::move(built.legacyInstalledApplications_);
  reviewApplications_ = std::move(built.reviewApplications_);
  developmentApplications_ = std::move(built.developmentApplications_);
  return AppListAnswer::Reading::read;
}

bool ApplicationListModel::workflowActive() const {
  const auto session = dataManager_.lock();
  const auto workflow = session ? session->reviewWorkflowModel() : nullptr;
  return workflow && workflow->workflowActive();
}

void ApplicationListModel::reinitWithVersions(const Versions& versions) {
  const auto session = dataManager_.lock();
  initTime_ = std::chrono::duration<double>(
                  (session ? session->currentDate() : std::chrono::system_clock::now()).time_since_epoch())
                  .count() -
              platform::Date::referenceDateSince1970;
  topRatedApplications_.reset();
  topDownloadedApplications_.reset();
  categories_ = std::make_shared<const Categories>();
  apps_.removeAllObjects();
  releaseApplications_.clear();
  releaseApplicationsDict_.clear();
  reviewApplications_.clear();
  developmentApplications_.clear();
  updateApplications_.clear();
  legacyInstalledApplications_.clear();

  const auto workflow = session ? session->reviewWorkflowModel() : nullptr;
  const bool active = workflow && workflow->workflowActive();
  const std::string allKey = ReviewStep::all()->key();
  const std::string assignedKey = ReviewStep::assignedToMe()->key();
  if (active) {
    for (const auto& step : workflow->steps())
      reviewApplications_[ReviewStep::keyOf(*step->uuid, step->name.value_or(""))];
    reviewApplications_.insertEmpty(assignedKey, 0);
  }
  reviewApplications_.insertEmpty(allKey, 0);

  // In the answer's order: which versions are listed, and what an app's last version decides.
  // Each list is counted first and made at its size.
  const auto user = session ? session->userRights() : nullptr;
  std::vector<bool> listed(versions.size(), true);
  std::size_t released = 0, releasedWithApp = 0, inReview = 0, inDevelopment = 0;
  for (std::size_t at = 0; at < versions.size(); ++at) {
    const auto& version = versions[at];
    const auto& status = version->releaseStatus();
    if (status == "RELEASE") {
      ++released;
      if (version->storedAppUuid()) ++releasedWithApp;
    } else if (status == "REVIEW") {
      listed[at] = user && user->isAllowedToReadReviewVersion(*version);
      inReview += listed[at];
    } else if (status == "DEVELOPMENT") {
      listed[at] = user && user->isAllowedToReadDevelopmentVersion(*version);
      inDevelopment += listed[at];
    }
  }
  releaseApplicationsDict_.reserve(releasedWithApp);
  for (std::size_t at = 0; at < versions.size(); ++at) {
    const auto& version = versions[at];
    const auto& status = version->releaseStatus();
    if (status == "RELEASE" && version->storedAppUuid()) releaseApplicationsDict_.push_back(version);
    if (listed[at] && (status == "RELEASE" || status == "REVIEW" || status == "DEVELOPMENT"))
      apps_.addAppVersion(version);
  }

  // By app uuid, each app's last released version in the answer: sorted stably, a pass from the
  // back keeps the last of each run of one uuid (and leaves the kept ones at the back).
  std::stable_sort(releaseApplicationsDict_.begin(), releaseApplicationsDict_.end(),
                   [](const auto& a, const auto& b) { return appUuidOf(a) < appUuidOf(b); });
  const auto kept = std::unique(releaseApplicationsDict_.rbegin(), releaseApplicationsDict_.rend(),
                                [](const auto& a, const auto& b) { return appUuidOf(a) == appUuidOf(b); });
  releaseApplicationsDict_.erase(releaseApplicationsDict_.begin(), kept.base());
  releaseApplicationsDict_.shrink_to_fit();

  // In the default order, once: every list filled in that order is sorted (a stable sort of a part
  // keeps the order the sort of the whole gives it).
  std::vector<std::uint32_t> order(versions.size());
  for (std::size_t at = 0; at < order.size(); ++at) order[at] = static_cast<std::uint32_t>(at);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return versions[a]->compareByDefault(*versions[b]) < 0; });
  releaseApplications_.reserve(released);
  reviewApplications_[allKey].reserve(inReview);
  developmentApplications_.reserve(inDevelopment);
  for (const std::uint32_t at : order) {
    const auto& version = versions[at];
    if (!listed[at]) continue;
    const auto& status = version->releaseStatus();
    if (status == "RELEASE") {
      releaseApplications_.push_back(version);
    } else if (status == "REVIEW") {
      reviewApplications_[allKey].push_back(version);
      if (version->workflowStep() && active) {
        if (user->isAssignedTo(*version)) reviewApplications_[assignedKey].push_back(version);
        const auto& stepUuid = version->workflowStep()->uuid;
        if (const auto step = stepUuid ? workflow->step(*stepUuid) : nullptr) {
          reviewApplications_[ReviewStep::keyOf(*stepUuid, step->name.value_or(""))].push_back(version);
        }
      }
    } else if (status == "DEVELOPMENT") {
      developmentApplications_.push_back(version);
    }
  }

  Versions byDefault;
  byDefault.reserve(order.size());
  for (const std::uint32_t at : order) byDefault.push_back(versions[at]);
  order = {};
  const auto filing = std::make_shared<const CategoryFiling>(
      std::move(byDefault), [](const AppVersionModel& version) { return version.categoryList(); });
  // A category per name in the order of its first appearance ("Without category" first), each list
  // of names looked at once (the versions of an app share their app's), a name marked where it is
  // filed. The categories are values of one list that each category's pointer shares: no block of
  // its own per category.
  std::vector<bool> named(filing->size());
  std::unordered_set<const std::vector<std::string>*> namesSeen;
  const auto models = std::make_shared<std::vector<CategoryModel>>();
  models->reserve(filing->size() + 1);
  std::size_t lastPlace = 0;  // where the last name was found: a list in order finds each next to it
  const auto addCategory = [&](std::string_view name) {
    const auto place = filing->placeOf(name, lastPlace);
    if (place) lastPlace = *place;
    if (!place) {
      models->emplace_back(std::string(name), Versions{});
    } else if (!named[*place]) {
      named[*place] = true;
      models->emplace_back(filing, *place);
    }
  };
  addCategory(localizedStringForKey("Without category"));
  for (const auto& version : versions) {
    const auto& names = version->categories();
    if (!namesSeen.insert(&names).second) continue;
    for (const auto& name : names) addCategory(name);
  }
  // By name without case, equal names in that order.
  std::vector<std::uint32_t> byName(models->size());
  std::iota(byName.begin(), byName.end(), std::uint32_t{0});
  sortPlacesByName(
      byName, [&models](std::uint32_t at) { return std::string_view((*models)[at].name()); }, NameCase::folded);
  Categories categories;
  categories.reserve(byName.size());
  for (const auto at : byName) categories.emplace_back(models, &(*models)[at]);
  categories_ = std::make_shared<const Categories>(std::move(categories));

  apps_.initializeAfterLoadingAllApps();
  apps_.initializeReviewStepsWithReviewApplications(&reviewApplications_);

  // Back-links from each released version to the same app's review and development versions: one
  // list per app, which all its released versions share.
  using SameAppVersions = AppVersionModel::SameAppVersions;
  const auto* all = reviewApplications_.find(allKey);
  if ((!all || all->empty()) && developmentApplications_.empty()) {
    for (const auto& released : releaseApplications_) released->setSameAppVersions(nullptr);
    return;
  }
  // Keyed by views of the uuids the versions keep: no copy of a uuid per app. Each app's lists
  // are counted first and made at their size.
  struct SameApp {
    std::shared_ptr<SameAppVersions> versions;
    std::size_t review = 0, development = 0;
  };
  std::unordered_map<std::string_view, SameApp> sameApps;
  sameApps.reserve(releaseApplicationsDict_.size());
  for (const auto& released : releaseApplicationsDict_) sameApps.try_emplace(appUuidOf(released));
  const auto forEachOfAnApp = [&](const Versions& versions, const auto& use) {
    for (const auto& version : versions) {
      const auto& appUuid = version->storedAppUuid();
      const auto app = appUuid ? sameApps.find(*appUuid) : sameApps.end();
      if (app != sameApps.end()) use(app->second, version);
    }
  };
  if (all) forEachOfAnApp(*all, [](SameApp& app, const auto&) { ++app.review; });
  forEachOfAnApp(developmentApplications_, [](SameApp& app, const auto&) { ++app.development; });
  for (auto& [uuid, app] : sameApps) {
    if (app.review == 0 && app.development == 0) continue;
    app.versions = std::make_shared<SameAppVersions>();
    app.versions->reviewVersions.reserve(app.review);
    app.versions->developmentVersions.reserve(app.development);
  }
  if (all) {
    forEachOfAnApp(*all, [](SameApp& app, const auto& version) { app.versions->reviewVersions.push_back(version); });
  }
  forEachOfAnApp(developmentApplications_,
                 [](SameApp& app, const auto& version) { app.versions->developmentVersions.push_back(version); });
  for (const auto& released : releaseApplications_) {
    const auto& appUuid = released->storedAppUuid();
    const auto app = appUuid ? sameApps.find(*appUuid) : sameApps.end();
    released->setSameAppVersions(app == sameApps.end() ? nullptr : app->second.versions);
  }
}

void ApplicationListModel::validateActionTypes() {
  // Every version asks the session the same (enrolment, the user's rights): read once for the list.
  const SessionReadPass pass;
  for (auto& [key, list] : reviewApplications_.entries()) {
    for (const auto& version : list) version->validateActionType();
  }
  for (const auto& version : developmentApplications_) version->validateActionType();
  updateApplications_.clear();
  legacyInstalledApplications_.clear();
  for (const auto& version : releaseApplications_) {
    version->validateActionType();
    if (version->offers(ActionType::update)) updateApplications_.push_back(version);
    if (version->offers(ActionType::open) || version->offers(ActionType::update) ||
        version->offers(ActionType::downgrade) || version->offers(ActionType::approveLegacy) ||
        version->offers(ActionType::review)) {
      legacyInstalledApplications_.push_back(version);
    }
  }
  if (const auto* all = reviewApplications_.find(ReviewStep::all()->key())) logVersions("reviewApps", *all);
  logVersions("developmentApps", developmentApplications_);
  logVersions("allApps", releaseApplications_);
}

void ApplicationListModel::validateStatusForApp(const std::shared_ptr<AppVersionModel>& version) {
  if (!version) return;
  bool changed = false;
  const auto& status = version->releaseStatus();
  if (status == "REVIEW") {
    changed |= removeFrom(developmentApplications_, version);
    for (auto& [key, list] : reviewApplications_.entries()) {
      if (holds(list, version)) continue;
      list.push_back(version);
      sortByDefault(list);
      changed = true;
    }
  } else if (status == "RELEASE") {
    changed |= removeFrom(developmentApplications_, version);
    for (auto& [key, list] : reviewApplications_.entries()) changed |= removeFrom(list, version);
  } else if (status == "DEVELOPMENT") {
    if (!holds(developmentApplications_, version)) {
      developmentApplications_.push_back(version);
      sortByDefault(developmentApplications_);
      changed = true;
    }
    for (auto& [key, list] : reviewApplications_.entries()) changed |= removeFrom(list, version);
  }
  if (changed) platform::NotificationCenter::defaultCenter().post(kApplicationListLoadedNotification);
}

std::shared_ptr<AppVersionModel> ApplicationListModel::applicationForAppUuid(const std::string& appUuid) const {
  const auto it =
      std::lower_bound(releaseApplicationsDict_.begin(), releaseApplicationsDict_.end(), appUuid,
                       [](const auto& version, const std::string& uuid) { return appUuidOf(version) < uuid; });
  return it != releaseApplicationsDict_.end() && appUuidOf(*it) == appUuid ? *it : nullptr;
}

std::shared_ptr<CategoryModel> ApplicationListModel::categoryWithName(const std::string& name) const {
  for (const auto& category : *categories_) {
    if (category->name() == name) return category;
  }
  return nullptr;
}

const Versions& ApplicationListModel::topRatedApplications() {
  if (!topRatedApplications_) {
    // Best first: the list is shown as "Top Rated".
    topRatedApplications_ = releaseApplications_;
    std::stable_sort(topRatedApplications_->begin(), topRatedApplications_->end(), [](const auto& a, const auto& b) {
      if (a->verRating() != b->verRating()) return a->verRating() > b->verRating();
      return a->compareByDefault(*b) < 0;
    });
  }
  return *topRatedApplications_;
}

const Versions& ApplicationListModel::topDownloadedApplications() {
  if (!topDownloadedApplications_) {
    topDownloadedApplications_ = releaseApplications_;
    std::stable_sort(topDownloadedApplications_->begin(), topDownloadedApplications_->end(),
                     [](const auto& a, const auto& b) {
                       if (a->downloadCount() != b->downloadCount()) return a->downloadCount() > b->downloadCount();
                       return a->compareByDefault(*b) < 0;
                     });
  }
  return *topDownloadedApplications_;
}

std::size_t ApplicationListModel::reviewAssignedToMeCount() const {
  const auto* list = reviewApplications_.find(ReviewStep::assignedToMe()->key());
  return list ? list->size() : 0;
}

std::size_t ApplicationListModel::reviewCount() const {
  if (workflowActive()) return reviewAssignedToMeCount();
  const auto* list = reviewApplications_.find(ReviewStep::all()->key());
  return list ? list->size() : 0;
}

}  // namespace brenvold
