// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationsModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeCatalogSession.h"
#include "app/support/StringHelpers.h"

namespace brenvold {
namespace {

using Json = nlohmann::json;

// Checks how versions are filed per app, how review keys become steps, and how the list functions
// pick versions out of a session. The first two tests feed a bare model by hand. The last one
// drives a fake session whose list is parsed from JSON, and its checks build on each other:
// detections must be set before action types are validated, and only then is there an update to
// install.
std::shared_ptr<AppVersionModel> version(const char* app, const char* status, std::optional<std::string> name,
                                         int rank) {
  // The uuid joins app and status, so two versions of one app with the same status share it, as
  // both "dRELEASE" versions below do.
  Json v = {{"releaseStatus", status}, {"uuid", std::string(app) + status}};
  if (name) v["name"] = *name;
  return AppVersionModel::initWithJson(v, {{"uuid", app}}, rank, {});
}

// A missing name shows as "-", and the rank is appended so that versions with equal names can
// still be told apart.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<AppVersionModel>>& versions) {
  std::vector<std::string> names;
  names.reserve(versions.size());
  for (const auto& v : versions) names.push_back(v->name().value_or("-") + "#" + std::to_string(v->defaultRank()));
  return names;
}

TEST(ApplicationsModel, FilesVersionsPerAppAndSortsTheStandIns) {
  ApplicationsModel model;
  const auto released = version("a", "RELEASE", "beta", 0);
  model.addAppVersion(released);
  model.addAppVersion(version("a", "REVIEW", "beta review", 0));
  model.addAppVersion(version("b", "DEVELOPMENT", "Alpha", 3));
  model.addAppVersion(version("c", "ARCHIVE", "Archived", 0));  // an app without filed version
  model.addAppVersion(version("d", "RELEASE", "app", 2));
  model.addAppVersion(version("e", "RELEASE", "App", 1));
  model.addAppVersion(version("f", "RELEASE", std::nullopt, 0));
  model.addAppVersion(nullptr);
  // Same app, status and name as the earlier version of d; only rank 5 instead of 2 shows which
  // one was kept.
  const auto replacement = version("d", "RELEASE", "app", 5);
  model.addAppVersion(replacement);  // replaces d's released version
  model.initializeAfterLoadingAllApps();
  EXPECT_EQ(model.apps().size(), 6u);
  EXPECT_EQ(model.apps().at("a").releaseVersion, released);
  EXPECT_TRUE(model.apps().at("a").reviewVersion);
  EXPECT_TRUE(model.apps().at("c").versions().empty());
  // Six apps give five entries because c has no filed version. App a is represented by its
  // released "beta", not by "beta review", and the nameless f comes first.
  EXPECT_THAT(namesOf(model.allAppsSorted()), ::testing::ElementsAre("-#0", "Alpha#3", "App#1", "app#5", "beta#0"));
  model.removeAllObjects();
  EXPECT_TRUE(model.apps().empty());
  EXPECT_TRUE(model.allAppsSorted().empty());
}

TEST(ApplicationsModel, ReviewKeysSplitIntoSteps) {
  ReviewApplications review;
  // Indexing alone creates the entry; only the keys matter here.
  review[ReviewStep::keyOf("", "All")];
  review[ReviewStep::keyOf("u1", "Check")];
  review["no separator"];
  review["a:<|||>:b:<|||>:c"];
  ApplicationsModel model;
  model.initializeReviewStepsWithReviewApplications(&review);
  // Four keys give two steps: a key without the separator and one with two separators are both
  // dropped.
  ASSERT_EQ(model.reviewSteps().size(), 2u);
  EXPECT_EQ(model.reviewSteps()[0], ReviewStep("", "All"));
  EXPECT_EQ(model.reviewSteps()[1].uuid(), "u1");
  EXPECT_EQ(model.reviewSteps()[1].title(), "Check");
  model.initializeReviewStepsWithReviewApplications(nullptr);
  EXPECT_EQ(model.reviewSteps().size(), 2u);  // kept
  EXPECT_NE(ReviewStep("u1", "A"), ReviewStep("u1", "B"));
  EXPECT_EQ(*ReviewStep::all(), *ReviewStep::fromKey(":<|||>:" + localizedStringForKey("All")));
}

TEST(ApplicationsModel, ListTypesAndReviewLists) {
  for (SelectAppListType type : {0, 9, -1}) EXPECT_STREQ(AppListType::titleKey(type), "Unknown");
  EXPECT_STREQ(AppListType::titleKey(AppListType::topDownloads), "Top Downloads");
  auto session = catalogtest::makeFakeSession();
  EXPECT_TRUE(AppListType::appVersions(*session, AppListType::all).empty());  // no list
  EXPECT_TRUE(reviewAppVersions(*session, nullptr).empty());

  session->list = ApplicationListModel::initWithJson(Json::parse(R"({"results":[
      {"uuid":"a","type":"NATIVE","versions":[{"uuid":"a1","releaseStatus":"RELEASE","name":"A"},
                                              {"uuid":"a2","releaseStatus":"REVIEW","name":"A"}]}]})"),
                                                     session);
  // The app has two versions, yet it adds a single entry here.
  EXPECT_EQ(AppListType::appVersions(*session, AppListType::all).size(), 1u);
  EXPECT_EQ(AppListType::appVersions(*session, AppListType::release).size(), 1u);
  // Stays empty although a2 is in review; such versions come from reviewAppVersions, where a null
  // step means no filtering by step.
  EXPECT_TRUE(AppListType::appVersions(*session, AppListType::review).empty());
  EXPECT_TRUE(AppListType::appVersions(*session, 42).empty());
  EXPECT_EQ(reviewAppVersions(*session, nullptr).size(), 1u);
  EXPECT_TRUE(hasReviewAppVersions(*session, *ReviewStep::all()));
  EXPECT_FALSE(hasReviewAppVersions(*session, ReviewStep("x", "y")));
  const ReviewStep unknown("x", "y");
  EXPECT_TRUE(reviewAppVersions(*session, &unknown).empty());

  // Update all: nothing without updates, else one install of the list and a change per version.
  installAllUpdates(*session);
  EXPECT_TRUE(session->installedBatches.empty());
  session->detections["a1"] = {true, 2, std::nullopt, "a0"};
  // Brings the new detection into the list, so that a1 counts as an update.
  session->list->validateActionTypes();
  const auto& updated = session->list->updateApplications();
  ASSERT_EQ(updated.size(), 1u);
  int changes = 0;
  // Registered after validation, so the count covers only what the install triggers.
  auto token = updated[0]->addActionTypeChangedObserver([&](const auto&) { ++changes; });
  installAllUpdates(*session);
  ASSERT_EQ(session->installedBatches.size(), 1u);
  EXPECT_EQ(session->installedBatches[0], updated);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace brenvold
