// SPDX-License-Identifier: Apache-2.0
// Permissions, compliance and the public store against the demo server.
#include <gmock/gmock.h>

#include "CatalogLoaderFixture.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/LoadPermissionsHandler.h"
#include "app/session/PublicAppModel.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Locale.h"

namespace brenvold::catalogtest {
namespace {

using ::testing::ElementsAre;

// Sends permission, compliance and store requests to the demo server and checks what the delegates
// and callbacks receive; one table test parses answers without a server. Answers arrive through
// the main loop, so a test starts a request, pumps until its recorder has grown, and only then
// looks at the result. Recorders append rather than overwrite, which lets a test wait for a count
// and notice surplus answers. Session rights, the device uuid and the server's fault rules carry
// over from one request to the next within a test, so the order of the steps matters.
const std::string kClass7a = "0c000000-0000-4000-8000-000000000001";
const std::string kClass8b = "0c000000-0000-4000-8000-000000000002";
const std::string kGroup3 = "0c000000-0000-4000-8000-000000000003";

// Failed loads arrive as an empty optional and are recorded as well, so waiting on the number of
// answers ends on failure too. The two vectors grow together: the same index belongs to the same
// answer.
struct PermissionRecorder : LoadPermissionsDelegate {
  std::vector<std::optional<PermissionList>> answers;
  std::vector<std::string> versions;
  void permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string&,
                         const std::string& versionUuid) override {
    answers.push_back(permissions);
    versions.push_back(versionUuid);
  }
};

// Shortens each record to the last two characters of its uuid and its change type. A uuid has 36
// characters, so cutting at 34 turns class 8b with change type 3 into "02=3". The uuids must have
// full length.
std::vector<std::string> describe(const PermissionList& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p->uuid().value_or("-").substr(34) + "=" + std::to_string(p->changeType()));
  return out;
}

class CatalogRequestsTest : public CatalogLoaderTest {
 protected:
  void SetUp() override {
    // The base has to run first, since it creates the session that the handler is built from.
    CatalogLoaderTest::SetUp();
    permissions = std::make_shared<LoadPermissionsHandler>(session->older, session);
  }
  std::shared_ptr<AppVersionModel> reviewVersion() {
    return AppVersionModel::initWithJson({{"uuid", versionUuid("012")}, {"releaseStatus", "REVIEW"}},
                                         {{"uuid", appUuid("01")}}, 0, session);
  }

  std::shared_ptr<LoadPermissionsHandler> permissions;
  std::shared_ptr<PermissionRecorder> recorder = std::make_shared<PermissionRecorder>();
};

TEST_F(CatalogRequestsTest, MergedPermissionsGetTheirGroupNames) {
  // Class 7a is in both lists but goes from READ to WRITE, which gives change type 1. Class 8b is
  // only in the first list, which gives 3.
  auto list = std::make_shared<PermissionList>(
      PermissionHelper::mergeOldPermissions({PermissionModel::initWithPermission(kClass7a + ":READ"),
                                             PermissionModel::initWithPermission(kClass8b + ":READ")},
                                            {PermissionModel::initWithPermission(kClass7a + ":WRITE")}));
  // With no colon to split at, this string yields a record without a uuid, so there is nothing to
  // look a name up by.
  list->push_back(PermissionModel::initWithPermission("no-colon"));
  ASSERT_TRUE(permissions->loadAclPermissions(recorder, list, reviewVersion()));
  // Checked before the loop is pumped: the record is dropped during the call itself, not when the
  // answer comes.
  EXPECT_EQ(list->size(), 2u);  // the record without uuid left the caller's list
  pumpUntil([&] { return !recorder->answers.empty(); });
  ASSERT_TRUE(recorder->answers[0]);
  EXPECT_THAT(describe(*recorder->answers[0]), ElementsAre("01=1", "02=3"));
  // Read through the caller's list instead of the answer, which shows that the names are filled
  // into the records the caller already holds.
  EXPECT_EQ((*list)[0]->name(), "Class 7a");
  EXPECT_EQ((*list)[1]->name(), "Class 8b");
  EXPECT_EQ(recorder->versions[0], versionUuid("012"));
}

TEST_F(CatalogRequestsTest, SplitPermissionsCompareCurrentAndTargetState) {
  // With this right set, the call below gets no list; the permissions of both states come from the
  // server.
  session->rights->splitPermissions = true;
  const auto v = reviewVersion();
  v->applyWorkflowNextStep(nullptr);  // target: RELEASE
  // The second round repeats the load on the same handler and version, so anything left over from
  // the first would show as a different result.
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(permissions->loadAclPermissions(recorder, nullptr, v));
    pumpUntil([&] { return recorder->answers.size() == static_cast<std::size_t>(load) + 1; });
    ASSERT_TRUE(recorder->answers[load]);
    // Review lists 7a and group 3, release 7a and 8b.
    EXPECT_THAT(describe(*recorder->answers[load]), ElementsAre("01=2", "03=3", "02=0"));
    EXPECT_EQ((*recorder->answers[load])[0]->name(), "Class 7a");
  }
  // A failing first answer reports none and sends no second request.
  server->addFault(*demo::FaultRule::parse("status=500@GET .*/permissions/REVIEW"));
  // Emptied so that the count at the end covers this load alone.
  checks.clear();
  ASSERT_TRUE(permissions->loadAclPermissions(recorder, nullptr, v));
  pumpUntil([&] { return recorder->answers.size() == 3; });
  EXPECT_FALSE(recorder->answers[2]);
  // Gives a second request, if one were sent, the chance to reach the response check before the
  // count is taken.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(permissions->isBusy());
  EXPECT_EQ(checks.size(), 1u);
}

TEST_F(CatalogRequestsTest, ComplianceOfThisDevice) {
  auto handler = URLConnectionHandler::handler<LoadComplianceViolationsHandler>(session->older);
  std::vector<std::shared_ptr<ComplianceViolationsModel>> answers;
  int calls = 0;
  ASSERT_TRUE(handler->loadComplianceViolations(session->deviceUuid, [&](const auto& model, const auto&) {
    answers.push_back(model);
    ++calls;
  }));
  pumpUntil([&] { return calls == 1; });
  ASSERT_TRUE(answers[0]);
  const auto& model = *answers[0];
  EXPECT_TRUE(model.noncompliant);
  ASSERT_EQ(model.complianceViolations.size(), 2u);
  const auto& apps = *model.complianceViolations[0];
  // Both lists are present although one is empty: "nothing to uninstall" is different from having
  // no list, as the resolved violation shows further down.
  ASSERT_TRUE(apps.appsToInstall && apps.appsToUninstall);
  EXPECT_TRUE(apps.appsToUninstall->empty());
  EXPECT_EQ((*apps.appsToInstall)[0]->title, "Canteen Menu");
  EXPECT_EQ(model.complianceViolations[1]->status, ComplianceViolationModel::kResolved);
  EXPECT_FALSE(model.complianceViolations[1]->appsToInstall);
  // Compared through the same lookup, so the test does not depend on the wording of a translation.
  EXPECT_EQ(model.complianceViolations[1]->title, localizedStringForKey("compliance_title_PASSCODE_INVALID"));

  // Only a well-formed device uuid is sent; anything else reports none at once.
  for (const char* bad : {"../settings", "12000000-0000-4000-8000-00000000000?", ""}) {
    SCOPED_TRACE(bad);
    session->deviceUuid = bad;
    // The call returns false, yet the callback still runs, and it does so before the call returns:
    // the result is read below without pumping the loop.
    EXPECT_FALSE(handler->loadComplianceViolations(session->deviceUuid, [&](const auto& model, const auto&) {
      answers.push_back(model);
      ++calls;
    }));
    EXPECT_FALSE(answers.back());
  }
  // One answer from the server and three refused uuids.
  EXPECT_EQ(calls, 4);

  // Another device's forbidden apps.
  session->deviceUuid = "12000000-0000-4000-8000-000000000003";
  ASSERT_TRUE(handler->loadComplianceViolations(
      session->deviceUuid, [&](const auto& model, const auto&) { answers.push_back(model), ++calls; }));
  pumpUntil([&] { return calls == 5; });
  ASSERT_TRUE(answers.back() && answers.back()->complianceViolations[0]->appsToUninstall);
  const auto& forbidden = *answers.back()->complianceViolations[0]->appsToUninstall;
  ASSERT_EQ(forbidden.size(), 2u);
  EXPECT_EQ(forbidden[0]->externalId, "9000001");  // a number on the wire
  // The flag follows the list the app came in, so entries to uninstall have it unset.
  EXPECT_FALSE(forbidden[0]->toInstall);

  session->deviceUuid = kDevice;
  server->addFault(*demo::FaultRule::parse("malformed@.*/complianceViolations"));
  ASSERT_TRUE(handler->loadComplianceViolations(
      session->deviceUuid, [&](const auto& model, const auto&) { answers.push_back(model), ++calls; }));
  // An unreadable answer still reaches the callback, carrying no model; otherwise this wait would
  // run into its limit.
  pumpUntil([&] { return calls == 6; });
  EXPECT_FALSE(answers.back());
}

TEST(ComplianceViolationsModel, ParseTable) {
  using Json = nlohmann::json;
  // The rows fix the status numbers: NOTICE 0, INACTIVE 1, PENDING 2, VIOLATED 3, RESOLVED 4. A
  // status that matches none exactly, such as lower-case "violated" or the number 7, becomes 2.
  // Only the row with an exact VIOLATED is noncompliant.
  const struct {
    const char* what;
    Json violations;
    bool noncompliant;
    std::vector<std::int64_t> statuses;
    // Tells whether the first violation has an install list. That depends on the status, not on
    // the details sent: a pending app rule with details has none, a violated one without details
    // has one.
    bool appLists;
  } rows[] = {
      {"notice and resolved", Json::parse(R"([{"status":"NOTICE"},{"status":"RESOLVED"}])"), false, {0, 4}, false},
      {"lower-case violated is pending",
       Json::parse(R"([{"status":"violated","type":"APP_COMPLIANCE_INVALID"}])"),
       false,
       {2},
       false},
      {"pending app rule has no lists",
       Json::parse(R"([{"status":"PENDING","type":"APP_COMPLIANCE_INVALID","details":{"toInstall":[{}]}}])"),
       false,
       {2},
       false},
      {"violated app rule without details",
       Json::parse(R"([{"status":"VIOLATED","type":"APP_COMPLIANCE_INVALID"}])"),
       true,
       {3},
       true},
      {"inactive, unknown", Json::parse(R"([{"status":"INACTIVE"},{"status":7}])"), false, {1, 2}, false},
      {"empty", Json::array(), false, {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto model = ComplianceViolationsModel::ofAnswer(Json{{"results", row.violations}}.dump());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->noncompliant, row.noncompliant);
    std::vector<std::int64_t> statuses;
    for (const auto& v : model->complianceViolations) statuses.push_back(v->status);
    EXPECT_EQ(statuses, row.statuses);
    // The empty row has no first violation to look at, though it still yields a compliant model.
    if (!model->complianceViolations.empty()) {
      EXPECT_EQ(model->complianceViolations[0]->appsToInstall.has_value(), row.appLists);
    }
  }
}

class PublicStoreTest : public CatalogLoaderTest {
 protected:
  void SetUp() override {
    CatalogLoaderTest::SetUp();
    searcher = std::make_shared<RequestPublicAppHandler>(session->older, session);
    // Fixes the country sent with app requests to DE, whatever locale the machine runs in.
    platform::Locale::setCurrentForTesting(platform::Locale("de_DE"));
  }
  void TearDown() override {
    // The override is global and would otherwise leak into later tests.
    platform::Locale::setCurrentForTesting(std::nullopt);
    CatalogLoaderTest::TearDown();
  }

  struct Hits : RequestPublicAppDelegate {
    std::vector<std::optional<std::vector<std::shared_ptr<PublicAppModel>>>> answers;
    void requestedPublicApplicationsLoaded(
        const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& apps) override {
      answers.push_back(apps);
    }
  };

  std::vector<std::shared_ptr<PublicAppModel>> search(const std::string& term) {
    // The same recorder serves every search of a test, so the wait is for growth beyond the
    // present count, not for a first answer.
    const auto before = hits->answers.size();
    EXPECT_TRUE(searcher->requestPublicApplications(term, hits));
    pumpUntil([&] { return hits->answers.size() > before; });
    // A failed search comes back as an empty vector, so callers that take element 0 directly rely
    // on a hit in the demo data.
    return hits->answers.back().value_or(std::vector<std::shared_ptr<PublicAppModel>>{});
  }

  /// Sends the request and gives the notification's user information.
  nlohmann::json request(const std::shared_ptr<PublicAppModel>& app, const std::string& comment) {
    // Stays unset until the notification arrives. A granted request delivers an empty object, so
    // emptiness alone could not tell the pump that it is done.
    std::optional<nlohmann::json> info;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        PublicAppModel::kRequestedNotification, app.get(), [&](const platform::Notification& n) { info = n.userInfo; });
    app->requestAppWithComment(comment);
    pumpUntil([&] { return info.has_value(); });
    return *info;
  }

  std::shared_ptr<RequestPublicAppHandler> searcher;
  std::shared_ptr<Hits> hits = std::make_shared<Hits>();
};

TEST_F(PublicStoreTest, SearchTermsTravelAsOneQueryValue) {
  const auto birds = search("birds");
  ASSERT_EQ(birds.size(), 1u);
  EXPECT_EQ(birds[0]->identifier(), "7000001");
  EXPECT_EQ(birds[0]->iconUrl(), "https://store.example/icons/7000001.png");
  // A value of 0 must stay distinct from the -1 that stands for a missing price below.
  EXPECT_EQ(birds[0]->value(), 0);
  EXPECT_EQ(birds[0]->actionTypes()->codes(), std::vector{ActionType::request});
  // Unescaped, the ampersand would end the query value after R, and the plus signs of the next
  // term could be read as spaces.
  EXPECT_EQ(search("R&D").size(), 1u);
  const auto cards = search("C++");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]->value(), -1);  // no price
  // An empty term is still sent and matches all three apps in the demo data.
  EXPECT_EQ(search("").size(), 3u);

  // A new search cancels the running one: only the second answers.
  auto first = std::make_shared<Hits>();
  ASSERT_TRUE(searcher->requestPublicApplications("birds", first));
  ASSERT_TRUE(searcher->requestPublicApplications("notebook", hits));
  // Four searches have answered into this recorder so far, so the pump waits for the fifth answer.
  const auto before = hits->answers.size();
  pumpUntil([&] { return hits->answers.size() > before; });
  // Lets a late answer of the cancelled search come through before the check that none did.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(first->answers.empty());
  EXPECT_EQ(hits->answers.back()->at(0)->identifier(), "7000002");
}

TEST_F(PublicStoreTest, DetailsAndRequests) {
  const auto app = search("birds")[0];
  int details = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(PublicAppModel::kDetailsLoadedNotification,
                                                                         app.get(), [&](const auto&) { ++details; });
  ASSERT_TRUE(app->loadDetails());
  pumpUntil([&] { return details == 1; });
  EXPECT_TRUE(app->detailsLoaded());
  EXPECT_EQ(app->version(), "2.1");
  EXPECT_EQ(app->linkUrl(), "itms://store.example/app/id7000001");
  EXPECT_THAT(app->screenshotUrls(), ElementsAre("https://store.example/shots/7000001-1.png"));
  EXPECT_TRUE(app->loadDetails());  // loaded already: nothing sent

  // Granted request: Requested kept for the identifier, nothing to show; an empty comment is left out.
  EXPECT_EQ(request(app, ""), nlohmann::json::object());
  EXPECT_EQ(app->actionTypes()->codes(), std::vector{ActionType::requested});
  EXPECT_FALSE(app->actionButtonEnabled());
  // The result is kept in the session under the app's identifier, not just in this model, so
  // models made by later searches can pick it up.
  EXPECT_EQ(session->publicAppInfos.at("7000001"), ActionType::requested);
  // The second request of the app is refused by the server as already requested.
  EXPECT_EQ(request(app, "please"), (nlohmann::json{{"message", "This app has already been requested."}}));
  const auto bodies = serverState("storeRequestBodies");
  // The whole object is compared, so a comment key, even an empty one, would fail the test. DE
  // comes from the locale set for these tests.
  EXPECT_EQ(nlohmann::json::parse(bodies[0].dump()), R"({"appstoreType":"APPLE","id":"7000001","country":"DE"})"_json);
  EXPECT_EQ(bodies[1]["comment"], "please");
  // A rejected app; then a later search starts with the kept result.
  const auto cards = search("C++")[0];
  EXPECT_EQ(request(cards, ""), (nlohmann::json{{"message", "A request for this app was rejected."}}));
  EXPECT_EQ(cards->actionTypes()->codes(), std::vector{ActionType::rejected});
  // This search builds a new model, so its rejected state can only come from what the session
  // kept.
  EXPECT_EQ(search("C++")[0]->actionTypes()->codes(), std::vector{ActionType::rejected});

  // Every failure ends the form's sending state.
  server->addFault(*demo::FaultRule::parse("status=500@POST .*/apps/requests"));
  EXPECT_EQ(request(search("notebook")[0], ""), (nlohmann::json{{"failed", true}}));
  // The last response check saw status 500 with the logout flag set.
  EXPECT_EQ(checks.back(), std::make_pair(500, true));
  // A refusal that names no reason is a failure, never a granted request.
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse("status=422@POST .*/apps/requests"));
  EXPECT_EQ(request(search("notebook")[0], ""), (nlohmann::json{{"failed", true}}));
}

}  // namespace
}  // namespace brenvold::catalogtest
