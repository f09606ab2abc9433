// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationDownloadHandler.h"

#include <gmock/gmock.h>

#include "CatalogLoaderFixture.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvold::catalogtest {
namespace {

using ::testing::ElementsAre;

// Loads the application list from a test server and checks what reaches the delegate: the filled
// lists, the filter in the request, the refusal of a second load while one runs, and the cause
// told for each kind of failed first load. load() starts a request on the fixture's handler and
// pumps until the shared recorder holds one more answer, so loads of one test run one after the
// other. Tests steer the outcome beforehand through the session's rights, the server's faults or a
// server of their own. A handler keeps its filter and time-out, so a test that varies those makes
// a new one.
struct ListRecorder : ApplicationDownloadDelegate {
  std::vector<std::shared_ptr<ApplicationListModel>> answers;
  /// The description of each answer's error; empty without one.
  std::vector<std::string> causes;
  void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list,
                             const platform::ErrorPtr& error) override {
    // A failed load pushes a null list, so a wait for one more answer ends for failures too. Both
    // vectors grow together: causes.back() belongs to answers.back().
    answers.push_back(list);
    causes.push_back(error ? error->localizedDescription() : "");
  }
};

// Keeps a null model like any other answer, so the wait for the first one ends even if the load
// fails. Whoever uses the model has to check it.
struct WorkflowRecorder : LoadReviewWorkflowDelegate {
  std::vector<std::shared_ptr<ReviewWorkflowModel>> answers;
  void reviewWorkflowLoaded(const std::shared_ptr<ReviewWorkflowModel>& model) override { answers.push_back(model); }
};

class ApplicationDownloadHandlerTest : public CatalogLoaderTest {
 protected:
  // The base set-up goes first, because the handler is built from the session, which this class
  // does not create itself.
  void SetUp() override {
    CatalogLoaderTest::SetUp();
    handler = std::make_shared<ApplicationDownloadHandler>(session->older, session);
  }

  // Gives the list reported by this load, null if it failed. It can be called repeatedly, since it
  // waits for one answer more than before instead of for the first; a load refused because another
  // is running fails the expectation.
  std::shared_ptr<ApplicationListModel> load() {
    const auto before = recorder->answers.size();
    EXPECT_TRUE(handler->loadApplicationList(recorder));
    pumpUntil([&] { return recorder->answers.size() > before; });
    return recorder->answers.back();
  }

  // Puts the server's workflow into the session, where the list finds its review steps, so it has
  // to run before load(). The assertion here leaves only this helper, which is why the test checks
  // session->workflow again.
  void loadWorkflow() {
    auto loader = URLConnectionHandler::handler<LoadReviewWorkflowHandler>(session->older);
    auto workflows = std::make_shared<WorkflowRecorder>();
    ASSERT_TRUE(loader->loadReviewWorkflow(workflows));
    pumpUntil([&] { return !workflows->answers.empty(); });
    session->workflow = workflows->answers[0];
  }

  std::shared_ptr<ApplicationDownloadHandler> handler;
  // Serves each load made through load(), so answers pile up over a test and the latest is at the
  // back.
  std::shared_ptr<ListRecorder> recorder = std::make_shared<ListRecorder>();
};

// Cuts a uuid of 36 characters down to its last three, such as "012", which keeps the expected
// lists short.
std::vector<std::string> uuids(const ApplicationListModel::Versions& versions) {
  std::vector<std::string> out;
  for (const auto& v : versions) out.push_back(v->uuid().value_or("-").substr(33));
  return out;
}

TEST_F(ApplicationDownloadHandlerTest, LoadsTheCatalogueIntoItsLists) {
  loadWorkflow();
  ASSERT_TRUE(session->workflow && session->workflow->workflowActive());
  session->rights->assigned = {versionUuid("012")};
  session->rights->developerOrReviewer = true;  // the filter lets review and development versions through
  const auto list = load();
  ASSERT_TRUE(list);
  std::vector<std::string> keys;
  // The entries keep their order: the two lists that belong to no workflow step, with nothing
  // before the separator in their keys, then the workflow's steps as uuid, separator and name.
  for (const auto& [key, versions] : list->reviewApplications().entries()) keys.push_back(key);
  EXPECT_THAT(keys,
              ElementsAre(":<|||>:" + localizedStringForKey("All"), ":<|||>:" + localizedStringForKey("AssignedToMe"),
                          "14000000-0000-4000-8000-000000000001:<|||>:Content check",
                          "14000000-0000-4000-8000-000000000002:<|||>:Ready to release"));
  EXPECT_EQ(list->releaseApplications().size(), 28u);
  EXPECT_EQ(list->reviewApplications().entries()[0].second.size(), 6u);
  EXPECT_THAT(uuids(list->reviewApplications().entries()[1].second), ElementsAre("012"));
  EXPECT_THAT(uuids(list->reviewApplications().entries()[2].second), ElementsAre("012"));
  // A step without versions stays in the list with an empty entry.
  EXPECT_TRUE(list->reviewApplications().entries()[3].second.empty());
  EXPECT_EQ(list->developmentApplications().size(), 5u);
  const auto timetable = list->applicationForAppUuid(appUuid("01"));
  ASSERT_TRUE(timetable);
  EXPECT_EQ(timetable->defaultRank(), 0);
  EXPECT_EQ(list->applicationForAppUuid(appUuid("02"))->defaultRank(), 1);
  EXPECT_THAT(uuids(timetable->reviewVersions()), ElementsAre("012"));
  EXPECT_THAT(uuids(timetable->developmentVersions()), ElementsAre("013"));
  EXPECT_EQ(timetable->name(), "Timetable");
  EXPECT_EQ(timetable->iconUrl(),
            server->baseUrl() + "/brenvold/api/v1/resources/0d000000-0000-4000-8000-000000000001/content");
  EXPECT_EQ(timetable->appRating(), 4.0f);
  EXPECT_EQ(timetable->acl().at("REVIEW").size(), 2u);
  std::vector<std::string> categories;
  for (const auto& c : list->categories()) categories.push_back(c->name() + "=" + std::to_string(c->count()));
  // The 39 versions are the 28 released, 6 in review and 5 in development counted above. A version
  // may be in several categories: the named ones hold 1 + 3 + 5 = 9 places but only 6 different
  // versions, hence 2 for School in the subtraction and 33 left over.
  EXPECT_THAT(categories,
              ElementsAre("Languages=1", "Organisation=3", "School=5",
                          localizedStringForKey("Without category") + "=" + std::to_string(39 - 1 - 3 - 2)));
  EXPECT_EQ(list->reviewAssignedToMeCount(), 1u);
  // With an active workflow this counts the versions assigned to the user, here one, and not the
  // six under "All".
  EXPECT_EQ(list->reviewCount(), 1u);

  // The same list object is refilled by the next load.
  EXPECT_EQ(load(), list);
}

// Compares the filter as parsed JSON, so the order of members within an object does not matter
// while the order of the filters does. With split permissions no release status is asked for;
// otherwise RELEASE is, joined by REVIEW and DEVELOPMENT for a developer or reviewer.
TEST_F(ApplicationDownloadHandlerTest, FilterFollowsTheServersPermissions) {
  // A handler is one user's: each is made with the rights of its time.
  const auto decoded = [this] {
    handler = std::make_shared<ApplicationDownloadHandler>(session->older, session);
    return nlohmann::json::parse(*platform::percentDecode(handler->applicationsFilter()));
  };
  const auto types = R"({"fieldName":"type","type":"stringEnum","values":["NATIVE","WEBCLIP","PUBLIC"]})"_json;
  const auto platforms = R"({"fieldName":"platforms","type":"string","value":"iOS"})"_json;
  session->rights->splitPermissions = true;
  EXPECT_EQ(decoded(), nlohmann::json({{"type", "logOp"}, {"operation", "AND"}, {"filters", {types, platforms}}}));
  session->rights->splitPermissions = false;
  auto state = R"({"fieldName":"versions.releaseStatus","type":"stringEnum","values":["RELEASE"]})"_json;
  EXPECT_EQ(decoded()["filters"], nlohmann::json({types, platforms, state}));
  session->rights->developerOrReviewer = true;
  state["values"] = {"RELEASE", "REVIEW", "DEVELOPMENT"};
  EXPECT_EQ(decoded()["filters"], nlohmann::json({types, platforms, state}));
  // Kept by the handler: a change of rights alone does not change it.
  session->rights->developerOrReviewer = false;
  // Asks the present handler directly, since decoded() would replace it and the kept filter with
  // it.
  EXPECT_EQ(nlohmann::json::parse(*platform::percentDecode(handler->applicationsFilter()))["filters"][2], state);
  // The filter is percent-encoded already, so none of JSON's own punctuation is left in it.
  EXPECT_EQ(handler->applicationsFilter().find_first_of("{}\":,"), std::string::npos);

  // The server reads it: only released versions' apps without review rights.
  decoded();
  EXPECT_EQ(load()->releaseApplications().size(), 28u);
}

TEST_F(ApplicationDownloadHandlerTest, OneLoadAtATimeAndFailures) {
  auto other = std::make_shared<ListRecorder>();
  EXPECT_TRUE(handler->loadApplicationList(recorder));
  // Nothing has been pumped since the first call, so that load is still running and this one is
  // refused.
  EXPECT_FALSE(handler->loadApplicationList(other));
  pumpUntil([&] { return !recorder->answers.empty(); });
  EXPECT_TRUE(other->answers.empty());  // the first delegate keeps the answer
  const auto first = recorder->answers[0];
  ASSERT_TRUE(first);

  // A body that is not JSON re-reports the list the handler holds.
  server->addFault(*demo::FaultRule::parse("malformed@GET /brenvold/api/v1/apps"));
  EXPECT_EQ(load(), first);
  // Faults are cleared between the cases, so each answer is shaped by one rule alone.
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/apps"));
  EXPECT_EQ(load(), nullptr);
  // Unlike a malformed body, a refusal drops the held list. The malformed case therefore has to
  // come first, while there is a list to report again.
  EXPECT_FALSE(handler->applicationList());
  EXPECT_EQ(checks.back(), std::make_pair(500, true));  // a rejection may end the session
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse("drop@GET /brenvold/api/v1/apps"));
  EXPECT_EQ(load(), nullptr);
  // A dropped connection also ends the load, or the handler would refuse the next one.
  EXPECT_FALSE(handler->isApplicationListLoading());
}

TEST_F(ApplicationDownloadHandlerTest, AFirstLoadThatFailsSaysWhy) {
  using platform::NetworkError;
  using platform::testing::FakeResponse;
  platform::testing::FakeHttpServer answers;
  session->older->server = answers.baseUrl();
  // Builds the expected text from the error class itself, so the rows depend on the kind of error
  // and not on its wording.
  const auto said = [](NetworkError::Kind kind) { return NetworkError(kind).localizedDescription(); };
  // Over the bounds of a list and of an error: the head's "Content-Length" says so, and nothing more
  // is read however busy the machine.
  const std::string tooLarge(brenvoldkit::kListAnswer.answerBytes + 1, ' ');
  const std::string errorTooLarge(brenvoldkit::kListAnswer.errorBytes + 1, ' ');
  // Within the bound, but a version record for each of a MiB of empty objects.
  std::string costly = R"({"results":[{"uuid":"h","versions":[{})";
  while (costly.size() < (std::size_t{1} << 20)) costly += ",{}";
  costly += "]}]}";
  // An empty cause means that the delegate got no error, as for a plain refusal with status 500.
  // The time-out is 30 seconds except in the slow row, where 0.3 seconds run out well before the
  // answer's delay of 5.
  const struct Row {
    const char* name;
    FakeResponse answer;
    std::string cause;
    double timeout = 30;
  } rows[] = {
      {"empty", FakeResponse::json(""), said(NetworkError::Kind::badServerResponse)},
      {"cut short", FakeResponse::json(R"({"results":[{"uuid":"0e)"), said(NetworkError::Kind::badServerResponse)},
      {"nested too deep", FakeResponse::json(std::string(40, '[') + std::string(40, ']')),
       said(NetworkError::Kind::badServerResponse)},
      {"over the size cap", FakeResponse::json(tooLarge), said(NetworkError::Kind::dataLengthExceedsMaximum)},
      {"records costing more than the size allows", FakeResponse::json(costly),
       NetworkError::recordsTooCostly({}).localizedDescription()},
      {"refused, its body over the error's cap", FakeResponse::json(errorTooLarge, 500),
       said(NetworkError::Kind::dataLengthExceedsMaximum)},
      {"slower than the time-out", FakeResponse{200, {}, "{}", "application/json", platform::Seconds(5)},
       said(NetworkError::Kind::timedOut), 0.3},
      {"refused", FakeResponse::json(R"({"results":[]})", 500), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    answers.route("GET", "/brenvold/api/v1/apps", row.answer);
    session->older->timeout = row.timeout;
    // A new handler holds no list to fall back on; it takes the time-out when it is made.
    handler = std::make_shared<ApplicationDownloadHandler>(session->older, session);
    EXPECT_EQ(load(), nullptr);
    EXPECT_EQ(recorder->causes.back(), row.cause);
  }
  // Told as what it is, not as an answer beyond its bound.
  EXPECT_NE(said(NetworkError::Kind::dataLengthExceedsMaximum),
            NetworkError::recordsTooCostly({}).localizedDescription());
}

}  // namespace
}  // namespace brenvold::catalogtest
