// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationListModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "FakeCatalogSession.h"
#include "OlderAppListRoad.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/AnswerMeter.h"
#include "platform/testing/HeapPeak.h"
#include "platform/testing/LargeJson.h"

namespace brenvold {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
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

// Keeps the order of the versions, so one comparison checks both membership and sorting. A version
// without a uuid shows as "-".
std::vector<std::string> uuids(const Versions& versions) {
  std::vector<std::string> out;
  for (const auto& v : versions) out.push_back(v->uuid().value_or("-"));
  return out;
}

// Gives each test a session with a workflow of two steps and one assigned version. A list is filed
// by what the session says while it is filled, so tests change the workflow or the rights before
// they load. The tests of the model fill it from parsed JSON through load(); the decoding tests
// derived from this class start from the answer's text.
class ApplicationListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = catalogtest::makeFakeSession();
    session_->workflow = std::make_shared<ReviewWorkflowModel>(
        true, std::vector<ReviewWorkflowModel::Step>{
                  std::make_shared<ReviewWorkflowStepModel>(
                      ReviewWorkflowStepModel::initWithJson({{"uuid", "s1"}, {"name", "Check"}})),
                  std::make_shared<ReviewWorkflowStepModel>(
                      ReviewWorkflowStepModel::initWithJson({{"uuid", "s2"}, {"name", "Sign-off"}}))});
    // "m2" is the version of "Maps" in review at step s1, so in kAnswer it is the one that belongs
    // under "AssignedToMe".
    session_->rights->assigned = {"m2"};
  }

  // Makes a new list object on each call and leaves it in the session too, in place of the one
  // before. Lists a test got earlier stay alive through its own pointer.
  std::shared_ptr<ApplicationListModel> load(const char* answer = kAnswer) {
    session_->list = ApplicationListModel::initWithJson(Json::parse(answer), session_);
    return session_->list;
  }

  // Keeps the order of the entries, so the tests also check where each step stands.
  std::vector<std::string> reviewKeys(const ApplicationListModel& list) {
    std::vector<std::string> keys;
    for (const auto& [key, versions] : list.reviewApplications().entries()) keys.push_back(key);
    return keys;
  }

  // Shared by the loads of one test; a change to its rights or workflow shows in lists filled
  // afterwards.
  std::shared_ptr<catalogtest::FakeCatalogSession> session_;
};

TEST_F(ApplicationListModelTest, FilesEveryVersionIntoItsLists) {
  const auto list = load();
  const std::string all = ":<|||>:" + localizedStringForKey("All");
  const std::string mine = ":<|||>:" + localizedStringForKey("AssignedToMe");
  EXPECT_THAT(reviewKeys(*list), ElementsAre(all, mine, "s1:<|||>:Check", "s2:<|||>:Sign-off"));
  EXPECT_THAT(uuids(list->releaseApplications()), ElementsAre("m1", "m3", "n1"));
  // Sorted by name and not by place in the answer: "Chat" comes before "Maps", though the answer
  // gives it last.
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
  // A version's rank is the number of released versions before it in the answer. m1 gets 0 and
  // raises the count to 1; m2, in review, takes 1 without raising it, so m3 gets 1 as well; n1
  // gets 2, and n3 after it 3.
  EXPECT_EQ(rank("m1"), 0);
  EXPECT_EQ(rank("m2"), 1);
  EXPECT_EQ(rank("m3"), 1);
  EXPECT_EQ(rank("n1"), 2);
  EXPECT_EQ(rank("n3"), 3);
  EXPECT_EQ(list->applicationForAppUuid("maps")->uuid(), "m3");  // the later released one
  EXPECT_EQ(list->applicationForAppUuid("notes")->uuid(), "n1");
  // "chat" has no released version, and the lookup by app finds released ones only.
  EXPECT_FALSE(list->applicationForAppUuid("chat"));
  // Categories keep every version whatever its state; names sorted without case.
  std::vector<std::string> names;
  for (const auto& c : list->categories()) names.push_back(c->name() + "=" + std::to_string(c->count()));
  // "Tools" and "tools" compare as equal when sorted but stay two categories. "Maps" counts its
  // three versions in both "Tools" and "Travel", while "chat", which names no category, brings the
  // last two.
  EXPECT_THAT(names, ElementsAre("Tools=3", "tools=3", "Travel=3", localizedStringForKey("Without category") + "=2"));
  // Back-links on both released versions of the app.
  for (const char* released : {"m1", "m3"}) {
    const auto& v = *std::find_if(list->releaseApplications().begin(), list->releaseApplications().end(),
                                  [&](const auto& x) { return x->uuid() == released; });
    EXPECT_THAT(uuids(v->reviewVersions()), ElementsAre("m2"));
  }
  EXPECT_THAT(uuids(list->applicationForAppUuid("notes")->developmentVersions()), ElementsAre("n2"));
  // One version stands for each app: the released one that the lookup by app gives, or for "chat",
  // which has none, the version in review.
  EXPECT_THAT(uuids(list->apps().allAppsSorted()), ElementsAre("c1", "m3", "n1"));
  // The strip has "All" and "AssignedToMe" before the workflow's two steps.
  EXPECT_EQ(list->apps().reviewSteps().size(), 4u);
  // Best first.
  EXPECT_THAT(uuids(list->topRatedApplications()), ElementsAre("m3", "n1", "m1"));
  // n1 has 50 downloads and m3 has 5; m1 names no number and comes last.
  EXPECT_THAT(uuids(list->topDownloadedApplications()), ElementsAre("n1", "m3", "m1"));
  EXPECT_EQ(list->reviewAssignedToMeCount(), 1u);
  EXPECT_EQ(list->reviewCount(), 1u);
}

// Takes away the workflow and the right to read development versions in one load. Without a
// workflow "All" is the one review list left, and the review count is of its two versions, c1 and
// m2, instead of those assigned to the user.
TEST_F(ApplicationListModelTest, RightsAndAnInactiveWorkflowNarrowTheLists) {
  session_->workflow = nullptr;
  session_->rights->readDevelopment = false;
  const auto list = load();
  EXPECT_THAT(reviewKeys(*list), ElementsAre(":<|||>:" + localizedStringForKey("All")));
  EXPECT_EQ(list->reviewCount(), 2u);
  // The rights still name m2 as assigned, but without a workflow that counts for nothing.
  EXPECT_EQ(list->reviewAssignedToMeCount(), 0u);
  EXPECT_TRUE(list->developmentApplications().empty());
  EXPECT_EQ(list->categoryWithName("tools")->count(), 3u);  // still listed in its category

  // An answer without apps still makes the category for apps that have none, with a count of 0,
  // and the review list "All".
  const auto empty = load(R"({"results":[]})");
  EXPECT_TRUE(empty->releaseApplications().empty());
  ASSERT_EQ(empty->categories().size(), 1u);
  EXPECT_EQ(empty->categories()[0]->count(), 0u);
  EXPECT_EQ(reviewKeys(*empty).size(), 1u);
}

// Joins versions to steps by uuid alone. The names in the versions' own steps differ from the
// workflow's or are missing, so a join by name would give other lists.
TEST_F(ApplicationListModelTest, ReviewVersionsJoinTheirWorkflowStepsByUuid) {
  const auto step = [](const char* uuid, const char* name) {
    return std::make_shared<ReviewWorkflowStepModel>(
        ReviewWorkflowStepModel::initWithJson({{"uuid", uuid}, {"name", name}}));
  };
  // A later step of one uuid takes the earlier one's place; a step without versions keeps its list.
  session_->workflow = std::make_shared<ReviewWorkflowModel>(
      true, std::vector<ReviewWorkflowModel::Step>{step("s1", "Check"), step("s2", "Sign-off"), step("s3", "Idle"),
                                                   step("s1", "Check again")});
  // "one" calls its step "Its own name" but is expected under "Sign-off", and "twice1" gives no
  // step name at all. Step s9 of "none" is not in the workflow, and "nostep" has no step, so both
  // show under "All" alone.
  const auto list = load(R"({"results":[{"uuid":"a","versions":[
    {"uuid":"none","releaseStatus":"REVIEW","name":"A","workflowStep":{"uuid":"s9","name":"Check"}},
    {"uuid":"one","releaseStatus":"REVIEW","name":"B","workflowStep":{"uuid":"s2","name":"Its own name"}},
    {"uuid":"twice1","releaseStatus":"REVIEW","name":"C","workflowStep":{"uuid":"s1"}},
    {"uuid":"twice2","releaseStatus":"REVIEW","name":"D","workflowStep":{"uuid":"s1","name":"Check"}},
    {"uuid":"nostep","releaseStatus":"REVIEW","name":"E"}]}]})");
  const std::string all = ":<|||>:" + localizedStringForKey("All");
  const std::string mine = ":<|||>:" + localizedStringForKey("AssignedToMe");
  // Listed in the expected order of the entries. The second s1 stands where the first one stood,
  // before s2 and s3, and brings its own name. "AssignedToMe" is empty because the session assigns
  // "m2", which this answer does not have.
  const struct {
    std::string key;
    std::vector<std::string> versions;
  } rows[] = {
      {all, {"none", "one", "twice1", "twice2", "nostep"}},
      {mine, {}},
      {"s1:<|||>:Check again", {"twice1", "twice2"}},  // repeated uuids: every version of the step
      {"s2:<|||>:Sign-off", {"one"}},                  // one match, under the workflow's name of the step
      {"s3:<|||>:Idle", {}},                           // no version
  };
  std::vector<std::string> keys;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    keys.push_back(row.key);
    // An unknown key gives a null pointer, so it is checked before the list is read.
    const auto* versions = list->reviewApplications().find(row.key);
    ASSERT_TRUE(versions);
    EXPECT_EQ(uuids(*versions), row.versions);
  }
  // A version whose step the workflow does not know is in no step's list.
  EXPECT_EQ(reviewKeys(*list), keys);
  // The name of the replaced step leaves no list behind, even though "twice2" still carries it.
  EXPECT_FALSE(list->reviewApplications().find("s1:<|||>:Check"));
  EXPECT_FALSE(list->reviewApplications().find("s9:<|||>:Check"));
  // The strip of review steps must match the lists in keys and order.
  std::vector<std::string> strip;
  for (const auto& s : list->apps().reviewSteps()) strip.push_back(s.key());
  EXPECT_EQ(strip, keys);
}

// Each released version links to its own app's review and development versions, in the default
// order; the released versions of one app share one list, which a new fill replaces.
TEST_F(ApplicationListModelTest, ReleasedVersionsShareTheirAppsLinksToItsOtherVersions) {
  // All versions get the name "V", so names cannot decide the order; versions of one app are
  // expected as the answer lists them.
  const auto version = [](const char* uuid, const char* status) {
    return std::string(R"({"uuid":")") + uuid + R"(","name":"V","releaseStatus":")" + status + "\"}";
  };
  // Joins ready-made version texts into one app. An app uuid may be used for several apps of one
  // answer, as the last row does with "e".
  const auto app = [&](const char* uuid, std::vector<std::string> versions) {
    std::string text = std::string(R"({"uuid":")") + uuid + R"(","versions":[)";
    for (std::size_t at = 0; at < versions.size(); ++at) text += (at ? "," : "") + versions[at];
    return text + "]}";
  };
  // "a1: a2 a5 | a4" reads as: released version a1 links to a2 and a5 in review and a4 in
  // development. The archived a6 is linked from nowhere. In the last row "e" comes twice and e1
  // still links to e3 from its second entry, so links follow the app's uuid and not the entry.
  const struct {
    const char* what;
    std::vector<std::string> apps;
    std::vector<std::string> links;  // per released version: its review versions | its development versions
  } rows[] = {
      {"one app with released and review versions",
       {app("a", {version("a1", "RELEASE"), version("a2", "REVIEW"), version("a3", "RELEASE"),
                  version("a4", "DEVELOPMENT"), version("a5", "REVIEW"), version("a6", "ARCHIVE")})},
       {"a1: a2 a5 | a4", "a3: a2 a5 | a4"}},
      {"none", {app("b", {version("b1", "RELEASE"), version("b2", "RELEASE")})}, {"b1: |", "b2: |"}},
      {"none released", {app("c", {version("c1", "REVIEW"), version("c2", "DEVELOPMENT")})}, {}},
      {"one of each", {app("d", {version("d1", "RELEASE"), version("d2", "REVIEW")})}, {"d1: d2 |"}},
      {"several apps",
       {app("e", {version("e1", "RELEASE"), version("e2", "DEVELOPMENT")}),
        app("f", {version("f1", "REVIEW"), version("f2", "RELEASE"), version("f3", "RELEASE")}),
        app("g", {version("g1", "REVIEW")}), app("e", {version("e3", "REVIEW")})},
       {"e1: e3 | e2", "f2: f1 |", "f3: f1 |"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::string answer = R"({"results":[)";
    for (std::size_t at = 0; at < row.apps.size(); ++at) answer += (at ? "," : "") + row.apps[at];
    // The joined string is a temporary that lives until load() returns, which is as long as the
    // pointer is read.
    const auto list = load((answer + "]}").c_str());
    // Reads the list afresh on each call, so the same check can run again after the refill below.
    const auto links = [&] {
      std::vector<std::string> out;
      for (const auto& released : list->releaseApplications()) {
        std::string text = released->uuid().value_or("-") + ":";
        for (const auto& other : released->reviewVersions()) text += " " + other->uuid().value_or("-");
        text += " |";
        for (const auto& other : released->developmentVersions()) text += " " + other->uuid().value_or("-");
        out.push_back(text);
      }
      return out;
    };
    EXPECT_EQ(links(), row.links);
    // Held once for the app, not copied into each of its released versions.
    const auto& released = list->releaseApplications();
    // Compares neighbours only, since the released versions of one app stand next to each other in
    // these rows.
    for (std::size_t at = 1; at < released.size(); ++at) {
      if (released[at]->appUuid() != released[at - 1]->appUuid()) continue;
      // Compares addresses and not contents, because copies with equal contents would satisfy a
      // comparison of the versions.
      EXPECT_EQ(&released[at]->reviewVersions(), &released[at - 1]->reviewVersions());
      EXPECT_EQ(&released[at]->developmentVersions(), &released[at - 1]->developmentVersions());
    }
    // Filled again from the same versions, each link is there once.
    Versions versions = list->releaseApplications();
    // A version may be in several review lists, under "All" and under its step, so it is added
    // only if it is not there yet. A version given twice would not show whether the refill itself
    // doubles links.
    for (const auto& [key, review] : list->reviewApplications().entries()) {
      for (const auto& v : review) {
        if (std::find(versions.begin(), versions.end(), v) == versions.end()) versions.push_back(v);
      }
    }
    versions.insert(versions.end(), list->developmentApplications().begin(), list->developmentApplications().end());
    // The versions were gathered in a vector of their own, so the refill does not read from the
    // lists it is replacing.
    list->reinitWithVersions(versions);
    EXPECT_EQ(links(), row.links);
  }
}

// ASCII letters count as lower case: "Z" becomes "z" (0x7A) and sorts after "[" (0x5B), while as a
// capital (0x5A) it would sort before it. Bytes beyond ASCII are compared as they are, so the two
// forms of the umlaut differ by 0xA4 against 0x84. Digits are plain characters: "10" sorts before
// "9".
TEST(CompareWithoutCaseTest, OrdersAsTheCLocalesLowerCase) {
  // Long shared beginnings are passed a word at a time; a case difference inside them is no difference.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},
      {"Generated App 10", "generated app 9", -1},
      {"GENERATED APP 9999", "generated app 9999", 0},
      {"abcdefghijK", "abcdefghijl", -1},
      {"abcdefgh", "abcdefghi", -1},
      {"Z", "[", 1},
      {"abcdefgh\xC3\xA4", "ABCDEFGH\xC3\x84", 1},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before it is
    // compared.
    const int forward = compareWithoutCase(c.a, c.b);
    EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.a << " / " << c.b;
    // Swapping the sides has to turn the sign round, since a sort needs an order that does not
    // contradict itself.
    const int backward = compareWithoutCase(c.b, c.a);
    EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.b << " / " << c.a;
  }
}

// Looks at how often and in which order a category lists versions, with apps that repeat a
// category, share one, name none, or name one that is not an object.
TEST_F(ApplicationListModelTest, ACategoryListsItsAppsVersionsInTheDefaultOrder) {
  // "a" named twice by one app lists its versions twice; an app whose categories hold no object is
  // filed nowhere; one without categories under "Without category".
  const auto list = load(R"({"results":[
    {"uuid":"one","categories":[{"name":"a"},{"name":"b"},{"name":"a"}],"versions":[
      {"uuid":"o1","releaseStatus":"RELEASE","name":"One"},{"uuid":"o2","releaseStatus":"ARCHIVE","name":"One"}]},
    {"uuid":"two","categories":[{"name":"b"}],"versions":[{"uuid":"t1","releaseStatus":"RELEASE","name":"Two"}]},
    {"uuid":"none","categories":[5],"versions":[{"uuid":"x1","releaseStatus":"RELEASE","name":"Nowhere"}]},
    {"uuid":"bare","versions":[{"uuid":"b1","releaseStatus":"RELEASE","name":"Bare"}]}]})");
  // Writes both the count and the versions themselves, so a count that disagrees with the list
  // would show.
  std::vector<std::string> filed;
  for (const auto& category : list->categories()) {
    std::string uuids;
    for (const auto& version : category->applications()) uuids += " " + version->uuid().value_or("-");
    filed.push_back(category->name() + "=" + std::to_string(category->count()) + ":" + uuids);
  }
  // The repeated versions stand side by side, o1 o1 o2 o2, because the category is in the default
  // order and not in the order of its filing. x1 is in no category, not even in the last one.
  EXPECT_THAT(filed,
              ElementsAre("a=4: o1 o1 o2 o2", "b=3: o1 o2 t1", localizedStringForKey("Without category") + "=1: b1"));
}

TEST_F(ApplicationListModelTest, AnAppOfManyVersionsInManyCategoriesIsKeptOnce) {
  // 600 categories of one app of 600 versions: a list of versions per category would take 600 x 600
  // shared pointers (5.8 MB).
  constexpr int kCount = 600;
  // All versions are archived, so they enter no other list and the memory measured is mostly that
  // of models and categories.
  Json app = {{"uuid", "many"}, {"type", "NATIVE"}, {"categories", Json::array()}, {"versions", Json::array()}};
  for (int i = 0; i < kCount; ++i) {
    app["categories"].push_back({{"name", "c" + std::to_string(i)}});
    app["versions"].push_back(
        {{"uuid", "v" + std::to_string(i)}, {"releaseStatus", "ARCHIVE"}, {"versionName", "1.0"}});
  }
  const Json answer = {{"results", {app}}};
  // Started after the JSON value is built, so the answer itself does not count towards the peak.
  platform::testing::HeapPeak heap;
  session_->list = ApplicationListModel::initWithJson(answer, session_);
  // A build that cannot count the heap gives no peak; the checks on the contents below still run.
  if (const auto peak = heap.peak()) {
    // The limit of 2 MiB lies well below the 5.8 MB that a list per category would need, so such a
    // list could not slip through.
    EXPECT_LT(*peak, std::size_t{2} << 20);
  }
  // One more than the answer names: the category for apps without any is made although it stays
  // empty.
  ASSERT_EQ(session_->list->categories().size(), std::size_t{kCount} + 1);
  const auto last = session_->list->categoryWithName("c599");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->count(), std::size_t{kCount});
  // The versions have no names and share rank 0, as none is released, so the order of the answer
  // stands and v599 comes last.
  EXPECT_EQ(last->applications().back()->uuid(), "v599");
}

// Follows one version through status changes by writing the status into the model and then telling
// the list. The list moves the version only when validateStatusForApp() is called, and posts its
// notification only when that changed something.
TEST_F(ApplicationListModelTest, StatusMovesAndTheUpdateList) {
  const auto list = load();
  int posts = 0;
  // Added after the first load, so the count covers the moves alone.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      ApplicationListModel::kApplicationListLoadedNotification, nullptr, [&](const auto&) { ++posts; });
  const auto development = list->developmentApplications();  // copy: the list changes in place
  // The second in development is n2, after c2.
  const auto& notes = development[1];
  // Approving into review puts it into every review list and out of development.
  AppVersionModel& n = *notes;
  // The accessor returns a const reference to the model's own text, and the cast writes through
  // it. The list holds the same object, so it sees the new status without being handed another
  // version.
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
  // Repeats the move with the version already in its place: it must neither be listed twice nor be
  // announced again.
  list->validateStatusForApp(notes);
  EXPECT_THAT(uuids(list->developmentApplications()), ElementsAre("c2", "n2"));
  EXPECT_EQ(posts, 2);  // the second move changed nothing
  // A move to ARCHIVE posts nothing, so the count stays at 2.
  const_cast<std::optional<std::string>&>(n.releaseStatus()) = "ARCHIVE";
  list->validateStatusForApp(notes);
  EXPECT_EQ(posts, 2);

  // Entered before validateActionTypes() runs, since that call makes the update and legacy lists
  // from the detections the session has at the time.
  session_->detections["n1"] = {true, 1, "0.9", std::nullopt};
  list->validateActionTypes();
  EXPECT_THAT(uuids(list->updateApplications()), ElementsAre("n1"));
  EXPECT_EQ(list->applicationIconBadgeNumber(), 2u);
  EXPECT_THAT(uuids(list->legacyInstalledApplications()), ElementsAre("n1"));
}

// ---------------------------------------------------------------------------------------------
// The answer's bytes decoded through field lists against the older road (OlderAppListRoad.h).

using olderroad::olderRoadVersions;

/// Every field of a version model as one line of text.
std::string describeVersion(const AppVersionModel& v) {
  std::string out;
  // Puts the member's name before its value, so a failed comparison shows which member differs.
  const auto add = [&out](const char* name, const std::string& value) { out += std::string(name) + "=" + value + " "; };
  // Quotes a text and writes "-" for a missing one, so an empty text ('') and an absent one stay
  // different.
  const auto text = [](const std::optional<std::string>& t) { return t ? "'" + *t + "'" : std::string("-"); };
  const auto date = [](const std::optional<AppVersionModel::Date>& d) {
    return d ? std::to_string(d->time_since_epoch().count()) : std::string("-");
  };
  // Nine significant digits are enough to tell any two different float values apart, so a rating
  // that differs in its last bit still shows.
  const auto number = [](double n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", n);
    return std::string(buffer);
  };
  // The brackets keep the borders between items visible: "a" and "b" give [a][b], while the single
  // item "ab" gives [ab].
  const auto join = [](const std::vector<std::string>& list) {
    std::string joined;
    for (const auto& item : list) joined += "[" + item + "]";
    return joined;
  };
  add("appUuid", text(v.appUuid()));
  add("uuid", text(v.uuid()));
  add("bundleId", text(v.bundleId()));
  add("version", text(v.version()));
  add("type", text(v.type()));
  add("name", text(v.name()));
  add("categories", join(v.categories()));
  add("developer", text(v.developerName()) + text(v.developerWeb()) + text(v.developerEmail()));
  add("keywords", text(v.keywords()));
  add("changelog", text(v.changelog()));
  add("copyright", text(v.copyright()));
  add("description", text(v.appDescription()));
  add("modified", date(v.modifiedDate()));
  add("expires", date(v.expirationDate()));
  add("released", date(v.releaseDate()));
  add("os", text(v.osVersion()) + text(v.osVersionNumber()));
  add("status", text(v.releaseStatus()));
  add("device", text(v.deviceType()));
  add("link", text(v.linkUrl()));
  add("icon", text(v.iconUrl()) + (v.isPrerenderedIcon() ? "+" : ""));
  add("schemes", text(v.appScheme()) + text(v.verScheme()));
  add("appRating", number(v.appRating()) + "/" + std::to_string(v.appRatingCount()));
  add("verRating", number(v.verRating()) + "/" + std::to_string(v.verRatingCount()));
  add("screenshots", join(v.screenshotUrls()));
  add("platforms", v.platforms() ? v.platforms()->dump() : "-");
  add("size", std::to_string(v.downloadSize()));
  add("download", text(v.downloadUrl()));
  add("operations", v.allowedAppstoreOperations() ? std::to_string(v.allowedAppstoreOperations()->operations()) : "-");
  add("rank", std::to_string(v.defaultRank()));
  add("counts", std::to_string(v.downloadCount()) + "/" + std::to_string(v.installCount()));
  add("assignee", text(v.assigneeUuid()));
  add("bundle", text(v.bundleVersion()) + text(v.bundleShortVersionString()));
  add("actions", v.actionTypes() ? std::to_string(v.actionTypes()->count()) : "-");
  // Written as state, colon and then each permission's uuid and mode, so the order of the entries
  // is compared as well as their number.
  std::string acl;
  for (const auto& [state, permissions] : v.acl()) {
    acl += state + ":";
    for (const auto& p : permissions) acl += text(p->uuid()) + text(p->mode()) + ",";
  }
  add("acl", acl);
  // A version without a workflow step adds nothing here, which tells it from one whose step has
  // empty members.
  if (const auto& s = v.workflowStep()) {
    add("step", text(s->uuid) + text(s->createdBy) + std::to_string(s->creationDate.time_since_epoch().count()) +
                    text(s->name) + text(s->desc) + text(s->assigneeUuid) + (s->assigneeIsUser ? "+" : "") +
                    (s->appTypes ? s->appTypes->dump() : "-") + (s->platforms ? s->platforms->dump() : "-") +
                    std::to_string(s->versionCount) + std::to_string(s->type));
  }
  return out;
}

// Passes a missing result on as missing, so an answer refused on one road matches only a refusal
// on the other, not an empty list.
std::optional<std::vector<std::string>> described(const std::optional<Versions>& versions) {
  if (!versions) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& v : *versions) out.push_back(describeVersion(*v));
  return out;
}

/// A large answer with varied members: every few apps a mistyped or missing one.
std::string largeAnswer(int apps) {
  std::string text = R"({"results":[)";
  // The remainders set the oddities at different intervals, so they meet in changing combinations.
  // App 0 has them together: a web link in development, without categories, with a null version
  // name and "0x" as its rating count. App 7 has a rating count of "7x" but an ordinary version
  // name, "1.7".
  for (int n = 0; n < apps; ++n) {
    const auto i = std::to_string(n);
    if (n) text += ",";
    text +=
        R"({"uuid":"a)" + i + R"(","type":")" + (n % 3 ? "NATIVE" : "WEBCLIP") + R"(","defaultName":"App )" + i +
        R"(","internalName":"com.example.)" + i + R"(","rating":)" + std::to_string(n % 11 * 0.45) +
        R"(,"ratingCount":)" + (n % 7 ? i : "\"" + i + "x\"") +
        R"(,"allowedAppOperations":["READ_VERSION_RELEASE","INSTALL_VERSION"],)" +
        (n % 5 ? R"("categories":[{"name":{"en_US":"Cat )" + std::to_string(n % 13) + R"(","de_DE":"Kat"}}],)" : "") +
        R"("versions":[{"uuid":"v)" + i + R"(","releaseStatus":")" + (n % 4 ? "RELEASE" : "DEVELOPMENT") +
        R"(","versionCode":)" + i + R"(,"versionName":)" + (n % 6 ? "\"1." + i + "\"" : "null") +
        R"(,"name":{"en_US":"App )" + i + R"(","de_DE":"Anw"},"description":"A &amp; B","modificationDate":)" +
        std::to_string(1700000000000LL + n * 1000LL) + R"(,"icon":{"link":"/icons/)" + i +
        R"("},"screenshots":[],"platforms":["iOS"],"file":{"size":)" + std::to_string(n * 1000) + "}}]}";
  }
  return text + "]}";
}

// Keeps the session and workflow of the model's tests; the cases here differ in that they hand
// over the answer as text and so cover the parsing too.
class AppListDecodingTest : public ApplicationListModelTest {};

// No expected values are written down: what the older road makes of an answer is the expectation.
// A new kind of input is covered by adding one row, with no result to work out by hand.
TEST_F(AppListDecodingTest, TheFieldListsGiveWhatTheOlderRoadGave) {
  session_->older->server = "https://mdm.example.com";
  // Makes the allowed operations of an app count, so the two roads are compared on them as well.
  session_->rights->splitPermissions = true;
  const std::string large = largeAnswer(3000);
  // 31 brackets and the object inside them make 32 levels; the next text has one level more. The
  // roads have to agree on each.
  const std::string deep32 = std::string(31, '[') + "{}" + std::string(31, ']');
  const std::string deep33 = std::string(32, '[') + "{}" + std::string(32, ']');
  // Each row aims at one kind of input, from missing and mistyped members to numbers beyond 64
  // bits, repeated keys and text that is not JSON at all. The name shows in the trace when a row
  // fails.
  const std::vector<std::pair<const char*, std::string>> answers = {
      {"normal", kAnswer},
      {"every member", R"({"results":[{"uuid":"u","type":"NATIVE","defaultName":"D","internalName":"com.x","rating":3.3,
        "ratingCount":7,"categories":[{"name":{"fr":"Outils","de":"Werkzeuge"}},{"uuid":"c-uuid"},{"name":"Tom &amp; Jerry"},{}],
        "allowedAppOperations":["READ_VERSION_RELEASE","APPROVE_VERSION","NOT_AN_OPERATION",5],
        "acl":{"RELEASE":["g1:READ","g2","bad:a:b",7],"REVIEW":"g3:WRITE","DEVELOPMENT":[]},
        "versions":[{"uuid":"v","releaseStatus":"REVIEW","versionName":"","versionCode":12,"name":{"zz":"Z","aa":"A"},
        "internalName":"int","description":{"en":{"message":"nested"}},"keywords":"k","changelog":{},"copyright":"© 2024",
        "link":"https://x/?a=1&amp;b=2","developerName":"Dev","developerWeb":"w","developerEmail":"e","assigneeUuid":"as",
        "downloadCount":5,"installCount":6,"ratingCount":8,"rating":4.76,"releaseDate":1700000000123,
        "creationDate":1600000000000,"expirationDate":1.9e12,"platforms":["iOS","Android"],
        "bundleInfo":{"bundleVersion":"77","bundleShortVersionString":"7.7"},"icon":{"link":"/i.png"},
        "screenshots":[{"link":"/s1.png"},"x",{"nolink":1},{"link":"/s2.png"}],
        "constraints":[{"name":"osversion","value":"15.0"},{"name":"osversionnumber","value":15},{"name":"bva","value":"a"},
        {"name":"bvv","value":"b"},{"name":"tablet"},{"value":"orphan"},"junk"],"file":{"size":123456,"link":"/f.ipa"},
        "workflowStep":{"uuid":"s1","name":"Check","createdBy":"me","creationDate":5,"assigneeIsUser":"X","appTypes":["NATIVE"],
        "platforms":"IOS","versionCount":"3","type":"READY_TO_RELEASE"}}]}]})"},
      {"missing members", R"({"results":[{"versions":[{}]},{"uuid":"only"},{},{"versions":[]}]})"},
      {"no results", R"({"other":1})"},
      {"wrong types", R"({"results":[{"uuid":17,"type":true,"defaultName":{"message":"from message"},"internalName":[1],
        "rating":"4.3abc","ratingCount":"12abc","categories":"Tools","allowedAppOperations":"READ_VERSION_RELEASE",
        "acl":["RELEASE"],"versions":{"uuid":1.5,"releaseStatus":"RELEASE","versionName":2,"name":{"b":{"message":"m"},"a":3},
        "description":false,"keywords":[],"link":7,"developerName":{"message":5},"downloadCount":"9 apps","installCount":true,
        "ratingCount":2.9e10,"rating":false,"releaseDate":"2024-01-01","modificationDate":true,"creationDate":1,
        "expirationDate":-1e30,"platforms":"iOS","bundleInfo":"77","icon":"/i.png","screenshots":{"link":"/one.png"},
        "constraints":{"name":"mobile"},"file":{"size":1.5e300,"link":9},"workflowStep":"s1"}},
        {"uuid":"b","rating":-3,"versions":[{"uuid":"w","platforms":["q\"uote","back\\slash","tab\t",1,{"b":1,"a":2}],"versionCode":-4e9,"downloadCount":9.99e18,"installCount":-1.7,
        "ratingCount":18446744073709551615,"rating":1e40,"releaseDate":-9223372036854775808,"file":{"size":9223372036854775807},
        "expirationDate":18446744073709551615}]}]})"},
      {"nulls",
       R"({"results":[{"uuid":null,"type":null,"defaultName":null,"internalName":null,"rating":null,"ratingCount":null,
        "categories":null,"allowedAppOperations":null,"acl":null,"versions":[{"uuid":null,"releaseStatus":null,"versionName":null,
        "versionCode":null,"name":null,"internalName":null,"description":null,"link":null,"downloadCount":null,
        "rating":null,"releaseDate":null,"modificationDate":null,"creationDate":null,"bundleInfo":null,
        "icon":null,"screenshots":null,"constraints":null,"file":{"size":null,"link":null},"workflowStep":null}]},
        {"uuid":"n","categories":[null,{"name":null,"uuid":null}],"acl":{"RELEASE":null},"versions":[{"screenshots":[null],
        "constraints":[null,{"name":null,"value":null}],"bundleInfo":{"bundleVersion":null},"name":{"en":null}}]}],"x":null})"},
      {"unknown members", R"({"results":[{"uuid":"a","novel":{"deep":[1,2,{"x":"y"}]},"versions":[{"uuid":"v",
        "releaseStatus":"RELEASE","extra":[[[]]],"more":null}]}],"page":{"size":1},"total":1})"},
      {"unicode",
       R"({"results":[{"uuid":"ü-app","defaultName":"Über 💡","categories":[{"name":{"日本":"カテゴリ","中":"类"}}],
        "versions":[{"uuid":"v\u00fc","releaseStatus":"RELEASE","name":"Grüße \"quoted\" \\ \/ \t","description":"emoji \ud83d\ude00 escaped",
        "keywords":"&amp;amp; twice &amp;","developerName":"\u0000nul"}]}]})"},
      {"repeated keys",
       R"({"results":[{"uuid":"first","uuid":"second","versions":[{"uuid":"v","name":{"b":"B","a":"A1","a":"A2"},
        "releaseStatus":"DEVELOPMENT","releaseStatus":"RELEASE","description":{"message":"m1","message":7}}]}],
        "results":[{"uuid":"last","versions":[{"uuid":"w","releaseStatus":"RELEASE"}]}]})"},
      {"numbers past 64 bits", R"({"results":[{"uuid":"big","ratingCount":18446744073709551616,"versions":[{"uuid":"v",
        "versionName":18446744073709551616,"downloadCount":-9223372036854775809,"releaseDate":1e19}]}]})"},
      {"odd numbers",
       R"({"results":[{"uuid":-0,"rating":1.0,"versions":[{"uuid":1.0,"versionName":1e2,"downloadCount":-0.0,
        "installCount":2.5,"versionCode":1E-7,"developerName":123456789012345678,"developerWeb":0.1,"developerEmail":-0}]}]})"},
      {"empty list", R"({"results":[]})"},
      {"top-level array", R"([{"results":[]}])"},
      {"top-level number", "5"},
      {"top-level string", "\"text\""},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       R"({"results":[{"uuid":"bom","versions":[{"uuid":"v","releaseStatus":"RELEASE"}]}]})"},
      {"32 levels", deep32},
      {"33 levels", deep33},
      {"not JSON", "{\"results\":["},
      {"empty text", ""},
      {"garbage after", R"({"results":[]} x)"},
      {"invalid UTF-8", "{\"results\":[{\"uuid\":\"\xC3\x28\"}]}"},
      {"large list", large},
  };
  for (const auto& [name, text] : answers) {
    SCOPED_TRACE(name);
    // Both results are turned into text, which compares the versions by content; the two roads
    // make separate objects, so comparing pointers would always fail.
    const auto older = described(olderRoadVersions(text, session_));
    const auto fieldLists = described(ApplicationListModel::versionsOfAnswer(text, session_));
    EXPECT_EQ(fieldLists, older);
  }
  // Equality alone would hold if both roads gave nothing, so the number of versions is checked for
  // the largest answer: one for each of its 3000 apps.
  EXPECT_EQ(ApplicationListModel::versionsOfAnswer(large, session_)->size(), 3000u);
}

// Where the older road read a null or a non-object element as a version, or a null version list as
// a list holding null, the field lists read it as absent.
TEST_F(AppListDecodingTest, ANullOrNonObjectVersionMakesNoVersion) {
  // The number is how many versions the older road made: one from a null list, and three from a
  // list of null, 5 and "x". These are the cases where the roads are meant to differ, which is why
  // they are not rows of the comparison above.
  const std::vector<std::pair<const char*, std::size_t>> phantoms = {
      {R"({"results":[{"uuid":"a","versions":null}]})", 1},
      {R"({"results":[{"uuid":"a","versions":[null,5,"x"]}]})", 3}};
  for (const auto& [text, olderCount] : phantoms) {
    SCOPED_TRACE(text);
    EXPECT_EQ(olderRoadVersions(text, session_)->size(), olderCount);
    EXPECT_TRUE(ApplicationListModel::versionsOfAnswer(text, session_)->empty());
  }
  // Holds a null category list and a null platform list beside a proper version, so the version
  // itself is read on both roads and only the lists can differ.
  const char* nullLists = R"({"results":[{"uuid":"a","categories":null,"versions":[{"uuid":"v","platforms":null}]}]})";
  const auto older = olderRoadVersions(nullLists, session_)->front();
  // Null categories are a list holding null, which is no object: the app is in no category, not
  // filed under "Without category".
  EXPECT_THAT(older->categories(), IsEmpty());
  // The older road turned the null into a list with a null in it, where the field lists report no
  // platforms at all.
  EXPECT_EQ(older->platforms(), Json::array({nullptr}));
  const auto read = ApplicationListModel::versionsOfAnswer(nullLists, session_)->front();
  EXPECT_THAT(read->categories(), IsEmpty());
  EXPECT_FALSE(read->platforms());
}

// A Boolean date or download size made the older road throw out of the run loop; it reads as 1 or 0.
TEST_F(AppListDecodingTest, ABooleanDateOrSizeReadsAsOneOrZero) {
  const char* text =
      R"({"results":[{"versions":[{"releaseDate":true,"modificationDate":false,"file":{"size":true}}]}]})";
  const auto versions = ApplicationListModel::versionsOfAnswer(text, session_);
  ASSERT_EQ(versions->size(), 1u);
  // Both dates come out as the epoch, the true one included, so the 1 is told from a 0 by the
  // download size alone.
  EXPECT_EQ(versions->front()->releaseDate(), AppVersionModel::Date{});
  EXPECT_EQ(versions->front()->modifiedDate(), AppVersionModel::Date{});
  EXPECT_EQ(versions->front()->downloadSize(), 1);
}

/// An app list of `apps` apps of ten versions each, as a server sends versions without texts: of
/// the demo server's generated shape (some 176 bytes each), or of three fields only.
std::string compactAnswer(std::size_t apps, bool threeFields) {
  // Gives texts of 36 characters, the length of a usual uuid, which fit the buffer of 40 with
  // their end mark. The same number and kind give the same text: 1 and 'v' make
  // "00000001-v1b2-4c3d-9e4f-000000001eef", as 7919 is 1eef in hexadecimal.
  const auto uuid = [](std::size_t n, char kind) {
    char text[40];
    std::snprintf(text, sizeof text, "%08zx-%c1b2-4c3d-9e4f-%012zx", n, kind, n * 7919);
    return std::string(text);
  };
  std::string text = R"({"results":[)";
  for (std::size_t app = 0; app < apps; ++app) {
    if (app) text += ",";
    text += R"({"uuid":")" + uuid(app, 'a') + R"(","type":"NATIVE","defaultName":"App )" + std::to_string(app) +
            R"(","internalName":"org.example.app)" + std::to_string(app) +
            R"(","categories":[{"uuid":"c1","name":"Tools"}],"versions":[)";
    for (std::size_t version = 0; version < 10; ++version) {
      if (version) text += ",";
      // Numbers the versions through the whole list, so that uuids do not repeat from app to app:
      // version 4 of app 3 is number 34.
      const std::size_t n = app * 10 + version;
      text += R"({"uuid":")" + uuid(n, 'v') + R"(","releaseStatus":"RELEASE","versionName":"1.0.)" +
              std::to_string(version) + "\"";
      // The three fields are uuid, status and version name. Leaving out the numbers makes each
      // version smaller in the text, while its model stays the same type.
      if (!threeFields) {
        text += R"(,"versionCode":)" + std::to_string(version) +
                R"(,"downloadCount":12,"installCount":3,"ratingCount":0,"rating":0,"releaseDate":1700000000000,)"
                R"("creationDate":1700000000000)";
      }
      text += "}";
    }
    text += "]}";
  }
  return text + "]}";
}

// Versions that carry little cost little: lists of such read at every size up to the app list's
// bound (around and past where a version cost a whole record), on both roads.
TEST_F(AppListDecodingTest, CompactVersionsReadAtEverySize) {
  for (const bool threeFields : {false, true}) {
    // With ten versions each, these are lists of 10 to 5680 versions. The steps matter because an
    // allowance that grows with the text may suffice at one size and fall short at another.
    for (const std::size_t apps : {1, 8, 40, 60, 100, 568}) {
      const std::string text = compactAnswer(apps, threeFields);
      SCOPED_TRACE(std::to_string(apps) + " apps, " + std::to_string(text.size()) + " bytes" +
                   (threeFields ? ", versions of three fields" : ""));
      // Starts as a failure, so the check below passes only if the call has set it.
      AppListAnswer::Reading reading = AppListAnswer::Reading::noJson;
      const auto versions = ApplicationListModel::versionsOfAnswer(text, session_, &reading);
      ASSERT_EQ(reading, AppListAnswer::Reading::read);
      EXPECT_EQ(versions->size(), apps * 10);
      // Lists of up to 400 versions are compared field by field with the older road; for longer
      // ones the reading and the number of versions are checked.
      if (apps <= 40) {
        EXPECT_EQ(described(versions), described(olderRoadVersions(text, session_)));
      }
    }
  }
}

// An app's access lists are held once for its versions, as the answer's text had them: an acl of many
// entries beside many versions reads (it was refused for the models made of every entry at once).
TEST_F(AppListDecodingTest, AnAppsLongAclIsReadOnceForAllItsVersions) {
  // The second round has four times the entries and four times the versions, so anything made per
  // entry and version would grow sixteenfold: from 14272 x 107, about 1.5 million, to about 24
  // million.
  for (const std::size_t scale : {1, 4}) {
    const std::size_t entries = 14272 * scale;
    std::string text = R"({"results":[{"uuid":"h","type":"NATIVE","acl":{"RELEASE":[)";
    for (std::size_t n = 0; n < entries; ++n) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%s\"%09zu:READ\"", n ? "," : "", n);
      text += entry;
    }
    text += R"(]},"versions":[)";
    // The versions are empty objects, so nearly all of the text is the access list they share.
    for (std::size_t n = 0; n < 107 * scale; ++n) text += n ? ",{}" : "{}";
    text += "]}]}";
    SCOPED_TRACE(std::to_string(text.size()) + " bytes");
    AppListAnswer::Reading reading = AppListAnswer::Reading::noJson;
    const auto versions = ApplicationListModel::versionsOfAnswer(text, session_, &reading);
    ASSERT_EQ(reading, AppListAnswer::Reading::read);
    ASSERT_EQ(versions->size(), 107 * scale);
    // Taken once and kept, so the checks below look at one result instead of asking the version
    // for its lists again.
    const auto acl = versions->back()->acl();
    ASSERT_EQ(acl.at("RELEASE").size(), entries);
    // Rebuilds the nine digits with their leading zeros. For 14272 entries the last is 14271:
    // adding 100000000 gives "100014271", dropping the first digit "00014271", and the "0" in
    // front "000014271".
    EXPECT_EQ(acl.at("RELEASE").back()->uuid(), "0" + std::to_string(entries - 1 + 100000000).substr(1));
    EXPECT_EQ(acl.at("RELEASE").back()->mode(), "READ");
  }
}

/// `{"results":[app,app,...]}` of `count` copies of `app`.
std::string resultsOf(std::string_view app, std::size_t count) {
  // The "@" marks the place of the list, which is put in with its brackets and commas.
  return platform::testing::withListOf(R"({"results":@})", app, count);
}

/// An app whose member `key` is a list of `count` copies of `item`.
std::string appWithList(const char* key, std::string_view item, std::size_t count) {
  // Two items "{}" under the key "acl" give {"results":[{"uuid":"h","acl":[{},{}]}]}.
  return R"({"results":[)" +
         platform::testing::withListOf(std::string(R"({"uuid":"h",")") + key + R"(":@})", item, count) + "]}";
}

// Answers whose records and models cost more than their size allows, each in a shape whose every
// element is small: refused as too large, the lists kept as they were, and what the reading held at
// its peak stays within the budget and a step past it (a version, a tree value; the reading's own
// tables of the text, which take up to twice its size).
TEST_F(AppListDecodingTest, AHostileAnswerIsRefusedWithinItsBudget) {
  // Each row repeats one tiny element in another place of the answer, so the cost is met at the
  // apps, the versions, the access lists, the operations and the workflow step in turn.
  const struct {
    const char* what;
    std::string text;
  } rows[] = {
      {"many apps of one small version", resultsOf(R"({"versions":[{"uuid":"v"}]})", 40000)},
      {"one app of many small versions", appWithList("versions", R"({"uuid":"v"})", 100000)},
      {"one app of many empty versions", appWithList("versions", "{}", 200000)},
      {"an app's acl of empty objects", appWithList("acl", "{}", 200000)},
      {"an app's operations of empty objects", appWithList("allowedAppOperations", "{}", 200000)},
      {"a version's workflow step of empty objects", R"({"results":[{"uuid":"h","versions":[{"workflowStep":)" +
                                                         platform::testing::withListOf("@", "{}", 200000) + "}]}]}"},
  };
  session_->rights->splitPermissions = true;  // the operations are read
  // Filled from kAnswer first, so there are lists whose survival can be checked after each
  // refusal.
  const auto list = load();
  bool counted = false;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.what) + ", " + std::to_string(row.text.size()) + " bytes");
    // Starts as a success, so the expected refusal must come from the call itself.
    AppListAnswer::Reading reading = AppListAnswer::Reading::read;
    std::optional<std::size_t> peak;
    {
      // The inner block limits the counting to the reading; the row's text exists already, and the
      // checks afterwards are not counted.
      platform::testing::HeapPeak heap;
      reading = list->reinitWithAnswer(row.text);
      peak = heap.peak();
    }
    EXPECT_EQ(reading, AppListAnswer::Reading::tooLarge);
    EXPECT_THAT(uuids(list->releaseApplications()), ElementsAre("m1", "m3", "n1"));
    if (!peak) continue;
    counted = true;
    // The three parts are the budget for records and models, twice the text for the reading's own
    // tables, and 64 KiB for the step that passes the budget before it is noticed.
    EXPECT_LE(*peak,
              platform::json_detail::recordBudget(row.text.size()) + 2 * row.text.size() + (std::size_t{64} << 10));
  }
  // Skips only after the loop, so the refusals and the kept lists are checked even where memory
  // cannot be counted.
  if (!counted) GTEST_SKIP() << "this build cannot count the heap";
}

// The reading hands no app over once what it made passed its budget: the app before decides.
TEST_F(AppListDecodingTest, NoAppIsHandedOverPastTheBudget) {
  const std::string text = resultsOf(R"({"uuid":"a"})", 1000);
  // A quarter of the budget is kept per app. After three apps there is still room; the fourth
  // string, with its end mark and the vector's storage, takes the total past the budget, so a
  // fifth app must not be handed over.
  const std::size_t share = platform::json_detail::recordBudget(text.size()) / 4;
  std::vector<std::string> kept;
  bool pastBudget = false;
  const auto reading = AppListAnswer::forEachApp(
      text, [] {},
      [&](AppListApp&) {
        // Looked at before this app's string is added, so it tells the state in which the app was
        // handed over. Once true it stays true.
        pastBudget = pastBudget || platform::AnswerMeter::innermost()->overBudget();
        kept.emplace_back(share, 'x');
      });
  EXPECT_EQ(reading, AppListAnswer::Reading::tooLarge);
  EXPECT_FALSE(pastBudget);
  // Of the 1000 apps in the text four were handed over, which shows that the reading stopped at
  // the budget and not at the end.
  EXPECT_EQ(kept.size(), 4u);
}

TEST_F(AppListDecodingTest, TextThatIsNoJsonLeavesTheListAsItWas) {
  const auto list = load();
  EXPECT_EQ(list->reinitWithAnswer(R"({"results":)"), AppListAnswer::Reading::noJson);
  // Well-formed, but 40 levels deep: too deep a text is reported in the same way as one cut short.
  EXPECT_EQ(list->reinitWithAnswer(std::string(40, '[') + std::string(40, ']')), AppListAnswer::Reading::noJson);
  EXPECT_THAT(uuids(list->releaseApplications()), ElementsAre("m1", "m3", "n1"));
  // An array at the top is proper JSON without results. It counts as read and empties the lists,
  // unlike the two texts before it.
  EXPECT_EQ(list->reinitWithAnswer("[]"), AppListAnswer::Reading::read);
  EXPECT_TRUE(list->releaseApplications().empty());
}

/// A reviewer's list: one app with every read right, of `versions` versions, released and in review
/// in turn, each padded with spaces to 61 bytes as a server that aligns its answer sends them.
std::string reviewerAnswer(std::size_t versions) {
  std::string text =
      R"({"results":[{"uuid":"h","type":"NATIVE","allowedAppOperations":["READ_APP","READ_VERSION_RELEASE",)"
      R"("READ_VERSION_REVIEW","READ_VERSION_DEVELOPMENT","APPROVE_VERSION","REJECT_VERSION"],"versions":[)";
  // Room for 61 bytes and a comma per version, so the text does not move while it grows.
  text.reserve(text.size() + versions * 62 + 4);
  for (std::size_t n = 0; n < versions; ++n) {
    // The place where this version's brace will stand, after the comma that precedes all but the
    // first. Padding is measured from here, so the comma does not shorten a version.
    const std::size_t start = text.size() + (n ? 1 : 0);
    text += n ? "," : "";
    text += n % 2 ? R"({"releaseStatus":"REVIEW")" : R"({"releaseStatus":"RELEASE")";
    // Fills up to 60 bytes, and the closing brace makes 61. "RELEASE" is one letter longer than
    // "REVIEW", so it gets 34 spaces instead of 35.
    text.append(start + 60 - text.size(), ' ');
    text += "}";
  }
  return text + "]}]}";
}

// A version that carries little costs clearly less than its text allows, with all that is made of
// it: its model, the lists it is filed in, the links between an app's released versions and those
// in review, and the reading's own records while it lasts. A reviewer's list of such versions reads
// at every size.
TEST_F(AppListDecodingTest, AReviewersListOfManyVersionsReadsAtEverySize) {
  session_->rights->splitPermissions = true;
  const auto list = load();
  // Even numbers, so exactly half of the versions are released and half are in review. The list is
  // filled again for each size, which also replaces the lists of the size before.
  for (const std::size_t versions : {3804, 16488, 134876}) {
    const std::string text = reviewerAnswer(versions);
    SCOPED_TRACE(std::to_string(versions) + " versions, " + std::to_string(text.size()) + " bytes");
    std::optional<std::size_t> peak;
    AppListAnswer::Reading reading = AppListAnswer::Reading::noJson;
    {
      platform::testing::HeapPeak heap;
      reading = list->reinitWithAnswer(text);
      peak = heap.peak();
    }
    ASSERT_EQ(reading, AppListAnswer::Reading::read);
    EXPECT_EQ(list->releaseApplications().size(), versions / 2);
    const auto* review = list->reviewApplications().find(ReviewStep::all()->key());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->size(), versions / 2);
    // The last released version links to every version in review of its app. At the largest size
    // that is 67438 links, which stay affordable because the 67438 released versions share one
    // list of them.
    EXPECT_EQ(list->releaseApplications().back()->reviewVersions().size(), versions / 2);
    if (peak) {
      // With 62 bytes of text for each version, comma included, this allows 434 bytes for its
      // model, its places in the lists and the records of the reading.
      EXPECT_LT(*peak, 7 * text.size());
    }
  }
}

// An app's category names are held once, in one list its versions share, and the catalogue's
// categories are values of one list: an app of many short names reads.
TEST_F(AppListDecodingTest, AnAppOfManyCategoriesReads) {
  std::string categories;
  for (int n = 0; n < 5000; ++n) {
    char category[32];
    // The names are padded with zeros to one length, so sorting them as text gives the order of
    // their numbers and the first and last are known.
    std::snprintf(category, sizeof category, R"(%s{"name":"c%09d"})", n ? "," : "", n);
    categories += category;
  }
  // 5000 names beside 500 versions would make 2.5 million copies if each version held its own; the
  // answer reads because they share one list.
  const std::string answer = R"({"results":[{"uuid":"h","type":"NATIVE","categories":[)" + categories +
                             R"(],"versions":)" + platform::testing::withListOf("@", "{}", 500) + "}]}";
  SCOPED_TRACE(std::to_string(answer.size()) + " bytes");
  const auto list = load();
  ASSERT_EQ(list->reinitWithAnswer(answer), AppListAnswer::Reading::read);
  ASSERT_EQ(list->categories().size(), std::size_t{5001});
  EXPECT_EQ(list->categories().front()->name(), "c000000000");
  EXPECT_EQ(list->categories().back()->name(), localizedStringForKey("Without category"));
  // The category for apps without any is made here too, and stays empty since the one app names
  // its categories.
  EXPECT_EQ(list->categories().back()->count(), std::size_t{0});
  const auto last = list->categoryWithName("c000004999");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->count(), std::size_t{500});
  EXPECT_EQ(last->applications().size(), std::size_t{500});
}

// An app's categories are kept as their names as each object is read: the reading holds a name per
// category (its record, two optional texts, would be three times that), and the names are the
// objects' names, else their uuids.
TEST_F(AppListDecodingTest, AnAppsCategoriesAreKeptAsTheirNamesAsTheyAreRead) {
  constexpr std::size_t kCount = 20000;
  // The text opens the list itself with three special elements: an object with only a uuid, an
  // empty one and a number. substr(1) then drops the bracket that the generated list brings along.
  const std::string text =
      R"({"results":[{"uuid":"h","categories":[{"uuid":"first"},{},7,)" +
      platform::testing::withListOf("@", R"({"name":"c0000001","uuid":"u0000001"})", kCount).substr(1) + "}]}";
  std::vector<std::string> names;
  std::size_t given = 0;
  std::optional<std::size_t> peak;
  {
    platform::testing::HeapPeak heap;
    const auto reading = AppListAnswer::forEachApp(
        text, [] {},
        [&](AppListApp& app) {
          // The assertion leaves only this callback; names then stays empty and the size check
          // after the reading fails.
          ASSERT_TRUE(app.categories);
          given = app.categories->given;
          // Moved out because the names are needed after the callback, and without a second copy
          // that would add to the peak.
          names = std::move(app.categories->names);
        });
    peak = heap.peak();
    EXPECT_EQ(reading, AppListAnswer::Reading::read);
  }
  // Counts each element of the list, the empty object and the number included: 20000 + 3. Names
  // come from 20000 + 1 of them, as "first" is taken from a uuid and the other two make none.
  EXPECT_EQ(given, kCount + 3);
  ASSERT_EQ(names.size(), kCount + 1);
  EXPECT_EQ(names.front(), "first");
  EXPECT_EQ(names.back(), "c0000001");
  if (!peak) GTEST_SKIP() << "this build cannot count the heap";
  // Allows 48 bytes for a category and 64 KiB besides, which leaves no room for a larger record
  // per category next to its name.
  EXPECT_LE(*peak, kCount * 48 + (std::size_t{64} << 10));
}

// Objects that make no name take no room: a list of them is read, however long, and a name after
// them has room for itself alone.
TEST_F(AppListDecodingTest, CategoriesThatMakeNoNameTakeNoRoom) {
  constexpr std::size_t kCount = 100000;
  const std::string empties = platform::testing::withListOf("@", "{}", kCount);
  // Runs once with nothing after the empty objects and once with a named one, to see that the room
  // for a name does not depend on how many objects came before it.
  for (const std::string& last : {std::string(), std::string(R"(,{"name":"last"})")}) {
    SCOPED_TRACE(last);
    // The closing bracket of the generated list is cut off, so that the last element can follow,
    // and is added again at the end.
    const std::string text =
        R"({"results":[{"uuid":"h","categories":)" + empties.substr(0, empties.size() - 1) + last + "]}]}";
    std::optional<AppListCategoryNames> categories;
    const auto reading = AppListAnswer::forEachApp(
        text, [] {}, [&](AppListApp& app) { categories = std::move(app.categories); });
    ASSERT_EQ(reading, AppListAnswer::Reading::read);
    ASSERT_TRUE(categories);
    // The empty objects are counted though they leave no name: 100000 are given in the first round
    // and 100001 in the second.
    EXPECT_EQ(categories->given, kCount + (last.empty() ? 0 : 1));
    EXPECT_EQ(categories->names, last.empty() ? std::vector<std::string>{} : std::vector<std::string>{"last"});
    // Checks the reserved room and not just the size: a vector sized by the number of objects
    // would hold one name and still keep room for 100000.
    EXPECT_LE(categories->names.capacity(), 1u);
  }
}

}  // namespace
}  // namespace brenvold
