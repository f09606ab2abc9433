// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationListModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeCatalogSession.h"
#include "app/support/StringHelpers.h"

namespace brenvold {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;
using Versions = ApplicationListModel::Versions;

// Three apps: "Maps" released twice and in review at step s1; "Notes" released, in development
// and archived; "Chat" in review without step (web link) and in development only.
const char* kAnswer = R"({"results":[
  {"uuid":"maps","type":"NATIVE","categories":[{"name":"Tools"},{"name":"Travel"}],"versions":[
    {"uuid":"m1","releaseStatus":"RELEASE","name":"Maps","versionName":"1"},
    {"uuid":"m2","releaseStatus":"REVIEW","name":"Maps","versionName":"2","workflowStep":{"uuid":"s1","name":"Check"}},
    {"uuid":"m3","releaseStatus":"RELEASE","name":"Maps","versionName":"1.1","rating":4.5,"downloadCount":5}]},
  {"uuid":"notes","type":"NATIVE","categories":[{"name":"tools"}],"versions":[
    {"uuid":"n1","releaseStatus":"RELEASE","name":"Notes","rating":2,"downloadCount":50},
    {"uuid":"n2","releaseStatus":"DEVELOPMENT","name":"Notes"},
    {"uuid":"n3","releaseStatus":"ARCHIVE","name":"Notes old"}]},
  {"uuid":"chat","type":"WEBCLIP","versions":[
    {"uuid":"c1","releaseStatus":"REVIEW","name":"Chat","workflowStep":{"uuid":"s2","name":"Sign-off"}},
    {"uuid":"c2","releaseStatus":"DEVELOPMENT","name":"chat"}]}]})";

std::vector<std::string> uuids(const Versions& versions) {
  std::vector<std::string> out;
  for (const auto& v : versions) out.push_back(v->uuid().value_or("-"));
  return out;
}

class ApplicationListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = catalogtest::installFakeSession();
    session_->workflow = std::make_shared<ReviewWorkflowModel>(
        true, std::vector<ReviewWorkflowModel::Step>{
                  std::make_shared<ReviewWorkflowStepModel>(ReviewWorkflowStepModel::initWithJson({{"uuid", "s1"}, {"name", "Check"}})),
                  std::make_shared<ReviewWorkflowStepModel>(
                      ReviewWorkflowStepModel::initWithJson({{"uuid", "s2"}, {"name", "Sign-off"}}))});
    session_->rights->assigned = {"m2"};
  }

  std::shared_ptr<ApplicationListModel> load(const char* answer = kAnswer) {
    session_->list = ApplicationListModel::initWithJson(Json::parse(answer), session_);
    return session_->list;
  }

  std::vector<std::string> reviewKeys(const ApplicationListModel& list) {
    std::vector<std::string> keys;
    for (const auto& [key, versions] : list.reviewApplications().entries()) keys.push_back(key);
    return keys;
  }

  catalogtest::SessionReset reset_;
  std::shared_ptr<catalogtest::FakeCatalogSession> session_;
};

TEST_F(ApplicationListModelTest, FilesEveryVersionIntoItsLists) {
  const auto list = load();
  const std::string all = ":<|||>:" + localizedStringForKey("All");
  const std::string mine = ":<|||>:" + localizedStringForKey("AssignedToMe");
  EXPECT_THAT(reviewKeys(*list), ElementsAre(all, mine, "s1:<|||>:Check", "s2:<|||>:Sign-off"));
  EXPECT_THAT(uuids(list->releaseApplications()), ElementsAre("m1", "m3", "n1"));
  EXPECT_THAT(uuids(*list->reviewApplications().find(all)), ElementsAre("c1", "m2"));
  EXPECT_THAT(uuids(*list->reviewApplications().find(mine)), ElementsAre("m2"));
  EXPECT_THAT(uuids(*list->reviewApplications().find("s2:<|||>:Sign-off")), ElementsAre("c1"));
  EXPECT_THAT(uuids(list->developmentApplications()), ElementsAre("c2", "n2"));
  // Only released versions advance the rank.
  const auto rank = [&](const char* uuid) {
    for (const auto& c : list->categories()) {
      for (const auto& v : c->applications()) {
        if (v->uuid() == uuid) return v->defaultRank();
      }
    }
    return -1;
  };
  EXPECT_EQ(rank("m1"), 0);
  EXPECT_EQ(rank("m2"), 1);
  EXPECT_EQ(rank("m3"), 1);
  EXPECT_EQ(rank("n1"), 2);
  EXPECT_EQ(rank("n3"), 3);
  EXPECT_EQ(list->applicationForAppUuid("maps")->uuid(), "m3");  // the later released one
  EXPECT_FALSE(list->applicationForAppUuid("chat"));
  // Categories keep every version whatever its state; names sorted without case.
  std::vector<std::string> names;
  for (const auto& c : list->categories()) names.push_back(c->name() + "=" + std::to_string(c->count()));
  EXPECT_THAT(names, ElementsAre("Tools=3", "tools=3", "Travel=3", localizedStringForKey("Without category") + "=2"));
  // Back-links on both released versions of the app.
  for (const char* released : {"m1", "m3"}) {
    const auto& v = *std::find_if(list->releaseApplications().begin(), list->releaseApplications().end(),
                                  [&](const auto& x) { return x->uuid() == released; });
    EXPECT_THAT(uuids(v->reviewVersions()), ElementsAre("m2"));
  }
  EXPECT_THAT(uuids(list->applicationForAppUuid("notes")->developmentVersions()), ElementsAre("n2"));
  EXPECT_THAT(uuids(list->apps().allAppsSorted()), ElementsAre("c1", "m3", "n1"));
  EXPECT_EQ(list->apps().reviewSteps().size(), 4u);
  // Best first.
  EXPECT_THAT(uuids(list->topRatedApplications()), ElementsAre("m3", "n1", "m1"));
  EXPECT_THAT(uuids(list->topDownloadedApplications()), ElementsAre("n1", "m3", "m1"));
  EXPECT_EQ(list->reviewAssignedToMeCount(), 1u);
  EXPECT_EQ(list->reviewCount(), 1u);
}

TEST_F(ApplicationListModelTest, RightsAndAnInactiveWorkflowNarrowTheLists) {
  session_->workflow = nullptr;
  session_->rights->readDevelopment = false;
  const auto list = load();
  EXPECT_THAT(reviewKeys(*list), ElementsAre(":<|||>:" + localizedStringForKey("All")));
  EXPECT_EQ(list->reviewCount(), 2u);
  EXPECT_EQ(list->reviewAssignedToMeCount(), 0u);
  EXPECT_TRUE(list->developmentApplications().empty());
  EXPECT_EQ(list->categoryWithName("tools")->count(), 3u);  // still listed in its category

  const auto empty = load(R"({"results":[]})");
  EXPECT_TRUE(empty->releaseApplications().empty());
  ASSERT_EQ(empty->categories().size(), 1u);
  EXPECT_EQ(empty->categories()[0]->count(), 0u);
  EXPECT_EQ(reviewKeys(*empty).size(), 1u);
}

TEST_F(ApplicationListModelTest, StatusMovesAndTheUpdateList) {
  const auto list = load();
  int posts = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      ApplicationListModel::kApplicationListLoadedNotification, nullptr, [&](const auto&) { ++posts; });
  const auto development = list->developmentApplications();  // copy: the list changes in place
  const auto notes = development[1];
  // Approving into review puts it into every review list and out of development.
  AppVersionModel& n = *notes;
  const_cast<std::optional<std::string>&>(n.releaseStatus()) = "REVIEW";
  list->validateStatusForApp(notes);
  EXPECT_EQ(posts, 1);
  for (const auto& [key, versions] : list->reviewApplications().entries()) {
    EXPECT_TRUE(std::count(versions.begin(), versions.end(), notes)) << key;
  }
  EXPECT_THAT(uuids(list->developmentApplications()), ElementsAre("c2"));
  // Back to development, twice: one entry.
  const_cast<std::optional<std::string>&>(n.releaseStatus()) = "DEVELOPMENT";
  list->validateStatusForApp(notes);
  list->validateStatusForApp(notes);
  EXPECT_THAT(uuids(list->developmentApplications()), ElementsAre("c2", "n2"));
  EXPECT_EQ(posts, 2);  // the second move changed nothing
  const_cast<std::optional<std::string>&>(n.releaseStatus()) = "ARCHIVE";
  list->validateStatusForApp(notes);
  EXPECT_EQ(posts, 2);

  session_->detections["n1"] = {true, 1, "0.9", std::nullopt};
  list->validateActionTypes();
  EXPECT_THAT(uuids(list->updateApplications()), ElementsAre("n1"));
  EXPECT_EQ(list->applicationIconBadgeNumber(), 2u);
  EXPECT_THAT(uuids(list->legacyInstalledApplications()), ElementsAre("n1"));
}

}  // namespace
}  // namespace brenvold
