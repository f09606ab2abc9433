// SPDX-License-Identifier: Apache-2.0
// The session's older answers read through field lists against the older road: the answer parsed
// into a tree and read with the getters (app/support/tests/OlderTreeParse.h), as the handlers did.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeCatalogSession.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/LoadPermissionsHandler.h"
#include "app/session/PublicAppModel.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/tests/OlderAppListRoad.h"
#include "app/support/JsonHelper.h"
#include "app/support/tests/OlderTreeParse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/testing/NetworkTestSupport.h"

namespace brenvold::catalogtest {
namespace {

using Json = nlohmann::json;
using Rows = std::vector<std::pair<std::string, std::string>>;
using olderroad::olderTreeOf;

// A missing value prints as a bare - and a present one in quotes, so an empty string ('') and no
// string at all give different texts and a reader that confuses them fails the comparison.
std::string text(const std::optional<std::string>& value) { return value ? "'" + *value + "'" : "-"; }
// Json is nlohmann's default type, which keeps object keys sorted, so the order of members in the
// answer doesn't count here: {"b":1,"a":2} prints as {"a":2,"b":1}.
std::string tree(const std::optional<Json>& value) { return value ? value->dump() : "-"; }

// The shared answer shapes go behind a test's own rows, so one loop covers both. The expected text
// is worked out from each answer by the older reader, which is why a row needs only a name and an
// answer.
Rows withShapes(Rows rows) {
  for (auto& shape : olderroad::olderAnswerShapes()) rows.push_back(std::move(shape));
  return rows;
}

// ---------------------------------------------------------------------------------------------
// Compliance violations

std::string describeApps(const std::optional<std::vector<std::shared_ptr<AppComplianceViolationModel>>>& apps) {
  // A list that was never set prints "-", while one that was set but holds nothing prints "[]".
  // Violations outside the app rule depend on that difference.
  if (!apps) return "-";
  std::string out = "[";
  for (const auto& a : apps.value()) {
    out += std::to_string(a->toInstall) + text(a->appUuid) + text(a->title) + text(a->externalId) + text(a->bundleId) +
           text(a->iconUrl) + ";";
  }
  return out + "]";
}

/// Every member but the title, which the bundle makes of the type.
std::string describeViolations(const std::shared_ptr<ComplianceViolationsModel>& model) {
  // No model ("none") stays apart from a model without violations, which prints just its
  // noncompliant flag.
  if (!model) return "none";
  std::string out = std::to_string(model->noncompliant);
  for (const auto& v : model->complianceViolations) {
    out += " {" + std::to_string(v->status) + text(v->type) + text(v->uuid) + text(v->name) +
           describeApps(v->appsToInstall) + describeApps(v->appsToUninstall) + "}";
  }
  return out;
}

// Builds the expected model by walking the parsed tree. An answer that gives no tree yields null;
// one whose results can't be read as an array yields an empty, compliant model.
std::shared_ptr<ComplianceViolationsModel> olderViolations(std::string_view answer) {
  const auto json = olderTreeOf(answer);
  if (!json) return nullptr;
  auto model = std::make_shared<ComplianceViolationsModel>();
  // value_or hands back an array of its own, which the loop keeps alive, so the elements stay
  // valid after the getter's temporary is gone.
  for (const auto& element : JsonHelper::getArrayFromJson(*json, "results").value_or(Json::array())) {
    // An element that is no object makes no record (the tree made an empty one of it).
    if (!element.is_object()) continue;
    auto violation = std::make_shared<ComplianceViolationModel>();
    violation->uuid = JsonHelper::getStringFromJson(element, "uuid");
    violation->name = JsonHelper::getStringFromJson(element, "name");
    violation->type = JsonHelper::getStringFromJson(element, "type");
    const auto status = JsonHelper::getStringFromJson(element, "status");
    // The match is exact and everything else ends as kPending: "violated" in lower case, an
    // unknown word, and a missing status, since an empty optional equals none of the literals.
    violation->status = status == "NOTICE"     ? ComplianceViolationModel::kNotice
                        : status == "INACTIVE" ? ComplianceViolationModel::kInactive
                        : status == "VIOLATED" ? ComplianceViolationModel::kViolated
                        : status == "RESOLVED" ? ComplianceViolationModel::kResolved
                                               : ComplianceViolationModel::kPending;
    // Type and status must both be read before this point. In the "app rule" row the
    // JAILBREAK_DETECTED record fails the test, so its lists stay unset and the app "skipped"
    // never appears in the text.
    if (violation->type == ComplianceViolationModel::kAppRule &&
        violation->status == ComplianceViolationModel::kViolated) {
      // Both lists are set before the details are looked at. A violated app rule without usable
      // details therefore prints "[][]" and not "--", and the pointers taken below need lists that
      // exist.
      violation->appsToInstall.emplace();
      violation->appsToUninstall.emplace();
      const auto details = JsonHelper::getDictionaryFromJson(element, "details").value_or(Json::object());
      // Each tuple joins a key of the details with the flag its apps get and the list they go to.
      // The pointers lead into the violation on the heap, which stays in place until the record is
      // handed to the model.
      for (const auto& [key, toInstall, list] : {std::tuple{"toInstall", true, &*violation->appsToInstall},
                                                 std::tuple{"toUninstall", false, &*violation->appsToUninstall}}) {
        for (const auto& a : JsonHelper::getArrayFromJson(details, key).value_or(Json::array())) {
          if (!a.is_object()) continue;  // no record, as above
          auto app = std::make_shared<AppComplianceViolationModel>();
          app->toInstall = toInstall;
          app->appUuid = JsonHelper::getStringFromJson(a, "appUuid");
          // Here the record's names part from the answer's keys: the title comes from displayName,
          // and the bundle id below from packageName.
          app->title = JsonHelper::getStringFromJson(a, "displayName");
          app->bundleId = JsonHelper::getStringFromJson(a, "packageName");
          app->externalId = JsonHelper::getStringFromJson(a, "externalId");
          app->iconUrl = JsonHelper::getStringFromJson(a, "iconUrl");
          list->push_back(std::move(app));
        }
      }
    }
    // The flag only ever goes from false to true, so VIOLATED followed by NOTICE still leaves the
    // model noncompliant. This has to run before the next line, which moves the violation away and
    // leaves the pointer null.
    model->noncompliant = model->noncompliant || violation->status == ComplianceViolationModel::kViolated;
    model->complianceViolations.push_back(std::move(violation));
  }
  return model;
}

// Both readers' models go through the same describeViolations, so any difference in the text comes
// from the reading. A member that the description leaves out, such as the title, isn't compared at
// all.
TEST(OlderSessionAnswersTest, ComplianceViolationsReadAsTheTreeReadThem) {
  for (const auto& [name, answer] : withShapes({
           {"app rule", R"({"results":[{"uuid":"v1","name":"Apps","type":"APP_COMPLIANCE_INVALID","status":"VIOLATED",
              "details":{"toInstall":[{"appUuid":"a1","displayName":"Maps &amp; More","packageName":"com.m",
              "externalId":7,"iconUrl":"/i.png"},"junk",null],"toUninstall":{"appUuid":"a2"}}},
              {"type":"JAILBREAK_DETECTED","status":"NOTICE","details":{"toInstall":[{"appUuid":"skipped"}]}}]})"},
           {"statuses", R"({"results":[{"status":"INACTIVE"},{"status":"RESOLVED"},{"status":"violated"},{"status":7},
              {"status":{"message":"VIOLATED"}},{}]})"},
           {"app rule without details",
            R"({"results":[{"type":"APP_COMPLIANCE_INVALID","status":"VIOLATED","details":5}]})"},
           {"app lists null", R"({"results":[{"type":"APP_COMPLIANCE_INVALID","status":"VIOLATED",
              "details":{"toInstall":[],"toUninstall":[null]}}]})"},
           {"results an object", R"({"results":{"uuid":"alone","status":"VIOLATED"}})"},
           {"results a number", R"({"results":5})"},
           {"elements no object", R"({"results":[5,"x",[],null]})"},
           {"results empty", R"({"results":[]})"},
           {"repeated keys", R"({"results":[{"status":"NOTICE","status":"VIOLATED","type":"APP_COMPLIANCE_INVALID",
              "details":{"toInstall":[{"appUuid":"a"}],"toInstall":[{"appUuid":"b"}]}}]})"},
       })) {
    SCOPED_TRACE(name);
    // EXPECT lets the loop go on after a mismatch, so one run shows every row that differs, each
    // under its traced name.
    EXPECT_EQ(describeViolations(ComplianceViolationsModel::ofAnswer(answer)),
              describeViolations(olderViolations(answer)));
  }
}

// ---------------------------------------------------------------------------------------------
// The review workflow and its steps

std::string describeStep(const ReviewWorkflowStepModel& s) {
  // The members follow one another without labels, so a failure has to be read by position. Dates
  // print as raw tick counts, and a date left at its default shows as 0, just like a true epoch
  // date.
  return text(s.uuid) + text(s.createdBy) + std::to_string(s.creationDate.time_since_epoch().count()) +
         text(s.modifiedBy) + std::to_string(s.modifiedDate.time_since_epoch().count()) + text(s.name) + text(s.desc) +
         text(s.assigneeUuid) + text(s.assigneeName) + std::to_string(s.assigneeIsUser) + tree(s.priceTypes) +
         tree(s.appTypes) + tree(s.platforms) + tree(s.apps) + tree(s.appOperations) +
         std::to_string(s.requestedAppsOnly) + std::to_string(s.versionCount) + std::to_string(s.type);
}

// Callers pass elements in without checking that they are objects, unlike the violations above.
// "junk" or null in a list of steps therefore still makes a step, holding whatever the getters
// give for such a value.
ReviewWorkflowStepModel olderStep(const Json& json) {
  ReviewWorkflowStepModel step;
  step.uuid = JsonHelper::getStringFromJson(json, "uuid");
  step.createdBy = JsonHelper::getStringFromJson(json, "createdBy");
  // A date that can't be read becomes the default Date, the epoch, because the step's dates aren't
  // optional. The second date is stored as modifiedDate but read from the key modificationDate.
  step.creationDate = olderroad::catalogDate(json, "creationDate").value_or(ReviewWorkflowStepModel::Date{});
  step.modifiedBy = JsonHelper::getStringFromJson(json, "modifiedBy");
  step.modifiedDate = olderroad::catalogDate(json, "modificationDate").value_or(ReviewWorkflowStepModel::Date{});
  step.name = JsonHelper::getStringFromJson(json, "name");
  step.desc = JsonHelper::getStringFromJson(json, "description");
  step.assigneeUuid = JsonHelper::getStringFromJson(json, "assigneeUuid");
  step.assigneeName = JsonHelper::getStringFromJson(json, "assigneeName");
  step.assigneeIsUser = JsonHelper::getBoolFromJson(json, "assigneeIsUser", false);
  step.priceTypes = JsonHelper::getArrayFromJson(json, "priceTypes");
  step.appTypes = JsonHelper::getArrayFromJson(json, "appTypes");
  step.platforms = JsonHelper::getArrayFromJson(json, "platforms");
  step.apps = JsonHelper::getArrayFromJson(json, "apps");
  step.appOperations = JsonHelper::getArrayFromJson(json, "appOperations");
  step.requestedAppsOnly = JsonHelper::getBoolFromJson(json, "requestedAppsOnly", false);
  step.versionCount = JsonHelper::getIntFromJson(json, "versionCount");
  // Only the exact word counts: "ready_to_release" and a missing type both give kOtherStep.
  step.type = JsonHelper::getStringFromJson(json, "type") == "READY_TO_RELEASE"
                  ? ReviewWorkflowStepModel::kReadyToRelease
                  : ReviewWorkflowStepModel::kOtherStep;
  return step;
}

// The steps print in the order in which the model holds them, each led by its uuid. A change in
// which steps are kept, or in their order, thus shows up as well as a change in a member.
std::string describeWorkflow(const std::shared_ptr<ReviewWorkflowModel>& model) {
  if (!model) return "none";
  std::string out = std::to_string(model->workflowActive());
  for (const auto& step : model->steps()) out += " " + step->uuid.value_or("-") + ":" + describeStep(*step);
  return out;
}

// Reads the steps from the tree but lets the ReviewWorkflowModel constructor settle which of them
// are kept. That part is therefore not worked out independently here; the test with many steps
// below pins it with fixed numbers.
std::string olderWorkflow(std::string_view answer) {
  const auto json = olderTreeOf(answer);
  if (!json) return "none";
  const auto results = JsonHelper::getArrayFromJson(*json, "results");
  // "0" is what describeWorkflow prints for an inactive workflow without steps, so missing or
  // empty results count as such a workflow and not as "none".
  if (!results || results->empty()) return "0";
  // The last workflow of the answer holds. In the "steps of every kind" row the first one,
  // inactive and with the step "old", is passed over. The check above makes back() valid.
  const Json& workflow = results->back();
  std::vector<ReviewWorkflowModel::Step> steps;
  if (const auto list = JsonHelper::getArrayFromJson(workflow, "steps")) {
    for (const auto& element : *list) steps.push_back(std::make_shared<ReviewWorkflowStepModel>(olderStep(element)));
  }
  return describeWorkflow(
      std::make_shared<ReviewWorkflowModel>(JsonHelper::getBoolFromJson(workflow, "active", false), steps));
}

/// Steps with members of every kind, for the workflow and the next step.
const char* const kStepMembers =
    R"("uuid":"s1","createdBy":{"message":"me"},"creationDate":1700000000999,"modifiedBy":5,"modificationDate":true,
    "name":"Check &amp; sign","description":{"en":"d"},"assigneeUuid":"g1","assigneeName":null,"assigneeIsUser":"X",
    "priceTypes":["FREE",{"b":1,"a":2}],"appTypes":"NATIVE","platforms":[],"apps":{"x":1},"appOperations":"op",
    "requestedAppsOnly":0.5,"versionCount":"4 versions","type":"READY_TO_RELEASE")";

// The first row is meant to collide: the full step and a later one both carry the uuid s1, with
// uuidless and non-object elements between them. The later one also has a negative creation date
// and a modification date of 1e30, far beyond a 64-bit count.
TEST(OlderSessionAnswersTest, TheWorkflowReadsAsTheTreeReadIt) {
  const std::string step = std::string("{") + kStepMembers + "}";
  for (const auto& [name, answer] : withShapes({
           {"steps of every kind", R"({"results":[{"active":false,"steps":[{"uuid":"old"}]},{"active":true,"steps":[)" +
                                       step + R"(,{"uuid":"b","name":"B"},{"name":"no uuid"},"junk",null,
              {"uuid":"s1","name":"again","creationDate":-1999,"modificationDate":1e30,"type":"ready_to_release"}]}]})"},
           {"dates mistyped", R"({"results":[{"steps":[{"uuid":"d","creationDate":"1999","modificationDate":[1]}]}]})"},
           {"active mistyped", R"({"results":[{"active":"true","steps":{"uuid":"only"}}]})"},
           {"active X", R"({"results":[{"active":"X","steps":"s"}]})"},
           {"results an object", R"({"results":{"active":1,"steps":[{"uuid":"x"}]}})"},
           {"results empty", R"({"results":[]})"},
           {"results null", R"({"results":null})"},
           {"last element no object", R"({"results":[{"active":true},7]})"},
           {"repeated keys", R"({"results":[{"active":true,"active":false,"steps":[{"uuid":"a"}],"steps":[{"uuid":"b",
              "uuid":"c","versionCount":1,"versionCount":2}]}]})"},
       })) {
    SCOPED_TRACE(name);
    EXPECT_EQ(describeWorkflow(ReviewWorkflowModel::ofAnswer(answer)), olderWorkflow(answer));
  }
}

// Checks the rule against written numbers instead of the older reader. 200,001 elements go in, yet
// two steps remain: "s", which takes the name of its last occurrence, and "t". The steps without a
// uuid are dropped.
TEST(OlderSessionAnswersTest, OfManyStepsOnlyTheLastOfEachUuidStays) {
  std::string answer = R"({"results":[{"active":true,"steps":[)";
  // i runs from 0 to 99999, which makes N99999 the last name given to "s". Each pair ends in a
  // comma, so the "t" step appended after the loop is needed to keep the array well formed.
  for (int i = 0; i < 100'000; ++i) answer += R"({"uuid":"s","name":"N)" + std::to_string(i) + R"("},{"name":"none"},)";
  answer += R"({"uuid":"t"}]}]})";
  const auto model = ReviewWorkflowModel::ofAnswer(answer);
  ASSERT_TRUE(model);
  ASSERT_EQ(model->steps().size(), 2u);
  EXPECT_EQ(model->step("s")->name, "N99999");
  EXPECT_TRUE(model->step("t"));
}

// ---------------------------------------------------------------------------------------------
// Answers read inside handlers, served by a loopback server

class OlderSessionHandlersTest : public ::testing::Test {
 protected:
  // The main loop is replaced before a test starts any handler, so nothing queued by an earlier
  // test carries over. The server member already exists at this point, which is why its address
  // can be given to the session.
  void SetUp() override {
    clock = std::make_shared<platform::ManualClock>();
    platform::RunLoop::resetMainForTesting(clock);
    session->older->server = server.baseUrl();
  }
  // Runs before the fixture's members are destroyed. Loads are finished first and the loop drained
  // afterwards, so callbacks that those loads queue still find the session and the server in
  // place.
  void TearDown() override {
    platform::testing::finishActiveLoads();
    platform::RunLoop::main().runUntilIdle();
  }

  // Runs the main loop on the test's own thread until the condition holds, and fails after ten
  // seconds. The tests wait on a recorder or a flag of the model, since the handlers report back
  // through this loop.
  void pumpUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil(done, platform::Seconds(10)));
  }
  // The status is 200 even for a broken body, so a failed outcome can stem only from how the body
  // reads. The tests call this again for the same path in each row and rely on the newest answer
  // being the one served.
  void serve(const char* method, const std::string& path, const std::string& answer) {
    server.route(method, path, platform::testing::FakeResponse{200, {}, answer, "application/json"});
  }

  // Declared first and so destroyed last: the fixture lets go of the session before the server
  // that it points to.
  platform::testing::FakeHttpServer server;
  std::shared_ptr<platform::ManualClock> clock;
  std::shared_ptr<FakeCatalogSession> session = makeFakeSession();
};

// The optional stays empty until the callback arrives, and an answer without a step is recorded as
// "none". The wait can thus tell "not answered yet" from "answered with nothing".
struct NextStepText : LoadReviewWorkflowStepDelegate {
  std::optional<std::string> step;
  void reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& loaded, const std::string&,
                                const std::string&) override {
    step = loaded ? describeStep(*loaded) : "none";
  }
};

// The last result is the next step, as with workflows. No tree, no results and empty results all
// give "none", but a last element such as "x" still gives a step, because olderStep takes any
// value.
std::string olderNextStep(std::string_view answer) {
  const auto json = olderTreeOf(answer);
  if (!json) return "none";
  const auto results = JsonHelper::getArrayFromJson(*json, "results");
  return results && !results->empty() ? describeStep(olderStep(results->back())) : "none";
}

TEST_F(OlderSessionHandlersTest, TheNextStepReadsAsTheTreeReadIt) {
  const std::string step = std::string("{") + kStepMembers + "}";
  for (const auto& [name, answer] : withShapes({
           {"last step", R"({"results":[{"uuid":"first"},)" + step + "]}"},
           {"results an object", R"({"results":)" + step + "}"},
           {"last element no object", R"({"results":[{"uuid":"first"},"x"]})"},
           {"results empty", R"({"results":[]})"},
       })) {
    SCOPED_TRACE(name);
    serve("GET", "/brenvold/api/v1/apps/a/versions/v/workflow/nextStep", answer);
    auto loader = URLConnectionHandler::handler<LoadReviewWorkflowNextStepHandler>(session->older);
    auto recorder = std::make_shared<NextStepText>();
    // If the load doesn't start, no callback will come; stopping here avoids waiting out the whole
    // time limit.
    ASSERT_TRUE(loader->loadReviewWorkflowNextStep(recorder, "a", "v"));
    pumpUntil([&] { return recorder->step.has_value(); });
    EXPECT_EQ(*recorder->step, olderNextStep(answer));
  }
}

// Prints "-" for no list and an empty text for an empty list. The tests also call it directly on
// lists they build themselves, so expected and actual texts come from the same code.
struct PermissionsText : LoadPermissionsDelegate {
  std::optional<std::string> result;
  void permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string&,
                         const std::string&) override {
    result = "-";
    if (!permissions) return;
    result = "";
    for (const auto& p : *permissions) {
      *result += text(p->uuid()) + text(p->name()) + text(p->mode()) + std::to_string(p->changeType()) + ";";
    }
  }
};

// Turns an optional string into the optional OlderText that a permission record takes, keeping
// "missing" as missing instead of making an empty text of it.
std::optional<OlderText> older(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return OlderText{std::move(text)};
}

/// The groups of a split-permission answer as the older road read them.
std::optional<PermissionList> olderGroups(std::string_view answer) {
  // An unreadable answer gives no list at all, whereas a readable one without results gives an
  // empty list. The test below turns the first into "-" and the second into an empty text.
  const auto json = olderTreeOf(answer);
  if (!json) return std::nullopt;
  PermissionList list;
  for (const auto& element : JsonHelper::getArrayFromJson(*json, "results").value_or(Json::array())) {
    // An element that is no object makes no record (the tree made a group without name or uuid).
    if (!element.is_object()) continue;
    // Name and uuid are looked up only inside userGroupInfo. For {"uuid":"g2","name":"Two"} the
    // getters are given null, so the element's own uuid and name play no part, though the merged
    // road does read them.
    const auto info = JsonHelper::getDictionaryFromJson(element, "userGroupInfo").value_or(nullptr);
    list.push_back(PermissionModel::initWithRecord(
        {older(JsonHelper::getStringFromJson(info, "name")), older(JsonHelper::getStringFromJson(info, "uuid"))}));
  }
  return list;
}

// The check on uuid comes first because two empty optionals compare equal. Without it a group
// lacking a uuid would match any other such group and would count as unchanged.
bool holds(const PermissionList& list, const std::optional<std::string>& uuid) {
  return uuid && std::any_of(list.begin(), list.end(), [&](const auto& p) { return p->uuid() == uuid; });
}

// Runs each answer down both roads. With split permissions the groups come from the answers for
// the two states; otherwise the client's own list is kept and the answer only supplies names.
TEST_F(OlderSessionHandlersTest, PermissionGroupsReadAsTheTreeReadThem) {
  const Rows rows = withShapes({
      {"groups", R"({"results":[{"userGroupInfo":{"uuid":"g1","name":"One &amp; Two"}},{"uuid":"g2","name":"Two"},
         {"userGroupInfo":{"uuid":7}},{"userGroupInfo":"g3"},"junk",null,{"userGroupInfo":{"uuid":"g1","name":"again"}}]})"},
      {"results an object", R"({"results":{"uuid":"g2","name":"Named","userGroupInfo":{"uuid":"g4","name":"Four"}}})"},
      {"results empty", R"({"results":[]})"},
      {"repeated keys", R"({"results":[{"uuid":"g1","uuid":"g2","name":"N1","name":"N2","userGroupInfo":{"uuid":"a"},
         "userGroupInfo":{"uuid":"b"}}]})"},
  });
  auto version =
      AppVersionModel::initWithJson({{"uuid", "v"}, {"releaseStatus", "REVIEW"}}, {{"uuid", "a"}}, 0, session);
  version->applyWorkflowNextStep(nullptr);
  for (const bool split : {false, true}) {
    session->rights->splitPermissions = split;
    for (const auto& [name, answer] : rows) {
      SCOPED_TRACE(std::string(split ? "split: " : "merged: ") + name);
      // Each call makes new permission objects. Naming a group changes the object itself, so the
      // expected list and the one given to the handler mustn't share any, or one side's names
      // would show up in the other.
      const auto entries = [] {
        return std::make_shared<PermissionList>(PermissionList{PermissionModel::initWithPermission("g1:READ"),
                                                               PermissionModel::initWithPermission("g2:WRITE")});
      };
      // Stays "-" only on the split road, when the answer gives no groups. On the merged road an
      // unreadable answer leaves the listed groups without names, and they are still reported.
      std::string expected = "-";
      if (!split) {
        // The merged road names the groups the client listed.
        const auto groups = entries();
        if (const auto json = olderTreeOf(answer)) {
          for (const auto& element : JsonHelper::getArrayFromJson(*json, "results").value_or(Json::array())) {
            const auto uuid = JsonHelper::getStringFromJson(element, "uuid");
            // Only the first listed group with the uuid is named, hence the break. Later elements
            // of the answer run through the same search and overwrite an earlier name, even with
            // none if they carry no name.
            for (const auto& p : *groups) {
              if (uuid && p->uuid() == uuid) {
                p->setName(JsonHelper::getStringFromJson(element, "name"));
                break;
              }
            }
          }
        }
        PermissionsText expect;
        expect.permissionsLoaded(*groups, "", "");
        expected = *expect.result;
      } else if (const auto current = olderGroups(answer)) {
        // Both states answer alike: what is in both stays; a group without uuid is added and removed.
        PermissionList merged = *current;
        // The answer is read a second time so that the target has objects of its own; marking one
        // of them as added leaves the current groups untouched.
        const auto target = *olderGroups(answer);
        for (const auto& p : target) {
          if (holds(*current, p->uuid())) continue;
          p->setChangeType(PermissionModel::kAdded);
          merged.push_back(p);
        }
        for (const auto& p : *current) {
          if (!holds(target, p->uuid())) p->setChangeType(PermissionModel::kRemoved);
        }
        PermissionsText expect;
        expect.permissionsLoaded(merged, "", "");
        expected = *expect.result;
      }
      // All three paths get the same body whichever road is on, so the routes needn't follow the
      // split flag.
      serve("POST", "/brenvold/api/v1/usergroup", answer);
      serve("GET", "/brenvold/api/v1/apps/a/permissions/REVIEW", answer);
      serve("GET", "/brenvold/api/v1/apps/a/permissions/RELEASE", answer);
      auto loader = std::make_shared<LoadPermissionsHandler>(session->older, session);
      auto recorder = std::make_shared<PermissionsText>();
      ASSERT_TRUE(loader->loadAclPermissions(recorder, entries(), version));
      pumpUntil([&] { return recorder->result.has_value(); });
      EXPECT_EQ(*recorder->result, expected);
    }
  }
}

// Keeps every answer as a list of models instead of a text. The tests can then wait for exactly
// one callback and look at the change types themselves.
struct PermissionRecorder : LoadPermissionsDelegate {
  std::vector<std::optional<PermissionList>> answers;
  void permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string&,
                         const std::string&) override {
    answers.push_back(permissions);
  }
};

// Unlike the test above, the two states answer differently here and the expected texts are written
// out, so the joining rules are pinned without the older reader.
TEST_F(OlderSessionHandlersTest, PermissionTargetsJoinTheCurrentGroupsByUuid) {
  auto version =
      AppVersionModel::initWithJson({{"uuid", "v"}, {"releaseStatus", "REVIEW"}}, {{"uuid", "a"}}, 0, session);
  version->applyWorkflowNextStep(nullptr);
  // One group per uuid; none: a group without uuid.
  const auto groups = [](const std::vector<const char*>& uuids) {
    // Starting from an array matters for an empty list of uuids: it prints as "results":[] where a
    // default Json would print null.
    Json results = Json::array();
    for (const auto* uuid : uuids) {
      Json info = {{"name", "n"}};
      if (uuid) info["uuid"] = uuid;
      results.push_back({{"userGroupInfo", info}});
    }
    return Json{{"results", results}}.dump();
  };
  // Each group as uuid (or "-") and change type: 0 added, 2 unchanged, 3 removed; the current
  // state's groups first, then the target's added ones in their order.
  const struct {
    const char* name;
    std::vector<const char*> current, target;
    // Repeats aren't folded together. With g1,g1,g2 now and g1,g3,g3 as target, both g1 stay (2),
    // g2 goes (3) and both g3 are added (0). A group without a uuid matches nothing, so it is
    // listed twice, once removed and once added.
    std::string expected;
  } split[] = {
      {"no match", {"g1"}, {"g2"}, "g1=3;g2=0;"},
      {"one match", {"g1", "g2"}, {"g3", "g2"}, "g1=3;g2=2;g3=0;"},
      {"repeated uuids", {"g1", "g1", "g2"}, {"g1", "g3", "g3"}, "g1=2;g1=2;g2=3;g3=0;g3=0;"},
      {"no uuid", {nullptr, "g1"}, {nullptr, "g1"}, "-=3;g1=2;-=0;"},
      {"empty target", {"g1"}, {}, "g1=3;"},
  };
  const auto describe = [](const PermissionList& list) {
    std::string out;
    for (const auto& p : list) out += p->uuid().value_or("-") + "=" + std::to_string(p->changeType()) + ";";
    return out;
  };
  session->rights->splitPermissions = true;
  // Serves the current groups under REVIEW and the target ones under RELEASE, and passes no client
  // list because this road doesn't draw on one. The lambda returns a string, so it has to use
  // EXPECT: ASSERT would need a function that returns nothing.
  const auto join = [&](const std::vector<const char*>& current, const std::vector<const char*>& target) {
    serve("GET", "/brenvold/api/v1/apps/a/permissions/REVIEW", groups(current));
    serve("GET", "/brenvold/api/v1/apps/a/permissions/RELEASE", groups(target));
    auto loader = std::make_shared<LoadPermissionsHandler>(session->older, session);
    auto recorder = std::make_shared<PermissionRecorder>();
    EXPECT_TRUE(loader->loadAclPermissions(recorder, nullptr, version));
    pumpUntil([&] { return recorder->answers.size() == 1; });
    return recorder->answers[0] ? describe(*recorder->answers[0]) : "none";
  };
  for (const auto& row : split) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(join(row.current, row.target), row.expected);
  }
  // Enough groups that uuids meet in the index's slots: of g0..g999, the target g500..g1499 keeps
  // half, drops half and adds as many.
  std::vector<std::string> uuids;
  // All the strings are made before any c_str() is taken. The lists below hold bare pointers into
  // them, and adding to this vector later could move the strings and leave those pointers
  // dangling.
  for (std::size_t i = 0; i < 1500; ++i) uuids.push_back("g" + std::to_string(i));
  std::vector<const char*> current, target;
  std::string expected;
  for (std::size_t i = 0; i < 1000; ++i) {
    current.push_back(uuids[i].c_str());
    // Current groups come first in the result: g0 to g499 are missing from the target and so
    // removed (3), g500 to g999 are in both and unchanged (2).
    expected += uuids[i] + (i < 500 ? "=3;" : "=2;");
  }
  for (std::size_t i = 500; i < 1500; ++i) {
    target.push_back(uuids[i].c_str());
    // Only g1000 to g1499 are new, and they follow the current groups in the target's order, which
    // makes 1500 entries in all.
    if (i >= 1000) expected += uuids[i] + "=0;";
  }
  EXPECT_EQ(join(current, target), expected);

  // The merged road: each uuid of the answer names the first listed group with that uuid (the
  // answer's last element of a uuid holds).
  const struct {
    const char* name;
    const char* answer;
    // The client lists g1, g2 and g1 again. The third entry never gets a name, since the first g1
    // takes it, and an unknown uuid such as g9 neither names nor adds anything.
    std::string expected;
  } merged[] = {
      {"no match", R"({"results":[{"uuid":"g9","name":"Nine"}]})", "g1-;g2-;g1-;"},
      {"one match", R"({"results":[{"uuid":"g2","name":"Two"}]})", "g1-;g2'Two';g1-;"},
      {"repeated uuids", R"({"results":[{"uuid":"g1","name":"One"},{"uuid":"g1","name":"Again"}]})",
       "g1'Again';g2-;g1-;"},
  };
  session->rights->splitPermissions = false;
  for (const auto& row : merged) {
    SCOPED_TRACE(row.name);
    serve("POST", "/brenvold/api/v1/usergroup", row.answer);
    // Made anew for each row, so that names given in one row can't appear in the next.
    auto listed = std::make_shared<PermissionList>(PermissionList{PermissionModel::initWithPermission("g1:READ"),
                                                                  PermissionModel::initWithPermission("g2:WRITE"),
                                                                  PermissionModel::initWithPermission("g1:WRITE")});
    auto loader = std::make_shared<LoadPermissionsHandler>(session->older, session);
    auto recorder = std::make_shared<PermissionRecorder>();
    ASSERT_TRUE(loader->loadAclPermissions(recorder, listed, version));
    pumpUntil([&] { return recorder->answers.size() == 1; });
    ASSERT_TRUE(recorder->answers[0]);
    std::string names;
    for (const auto& p : *recorder->answers[0]) names += p->uuid().value_or("-") + text(p->name()) + ";";
    EXPECT_EQ(names, row.expected);
  }
}

// The price prints through std::to_string with six decimals, so 1.5 reads 1.500000. Negative zero
// keeps its sign as -0.000000, which lets the test see whether a reader loses it.
struct HitsText : RequestPublicAppDelegate {
  std::optional<std::string> hits;
  void requestedPublicApplicationsLoaded(
      const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& apps) override {
    hits = "-";
    if (!apps) return;
    hits = "";
    for (const auto& a : *apps) {
      *hits += text(a->identifier()) + text(a->name()) + text(a->iconUrl()) + std::to_string(a->value()) +
               text(a->currencyCode()) + ";";
    }
  }
};

std::string olderHits(std::string_view answer) {
  const auto json = olderTreeOf(answer);
  if (!json) return "-";
  std::string out;
  for (const auto& hit : JsonHelper::getArrayFromJson(*json, "results").value_or(Json::array())) {
    // An element that is no object makes no record (the tree made an empty hit of it).
    if (!hit.is_object()) continue;
    // Without a price object the value is -1 and the currency missing. The same -1 is the getter's
    // default, so a missing price and a price whose value can't be read look alike.
    const auto price = JsonHelper::getDictionaryFromJson(hit, "price");
    out += text(JsonHelper::getStringFromJson(hit, "id")) + text(JsonHelper::getStringFromJson(hit, "name")) +
           text(JsonHelper::getStringFromJson(hit, "iconUrl")) +
           std::to_string(price ? JsonHelper::getDoubleFromJson(*price, "value", -1) : -1.0) +
           text(price ? JsonHelper::getStringFromJson(*price, "currencyCode") : std::nullopt) + ";";
  }
  return out;
}

std::string olderDetails(std::string_view answer) {
  const auto json = olderTreeOf(answer);
  if (!json) return "none";
  const auto results = JsonHelper::getArrayFromJson(*json, "results");
  // Details come from the last result alone. In the "hits and details" row that is "junk", so the
  // two full records before it count for the search only. Without results an empty object stands
  // in, and every text prints "-".
  const Json details = results && !results->empty() ? results->back() : Json::object();
  std::string out;
  for (const auto& shot : JsonHelper::getArrayFromJson(details, "screenshots").value_or(Json::array())) {
    // Entries that aren't strings are left out and don't end the list: ["/s1",5,null,"/s2"] adds
    // "/s1,/s2,".
    if (shot.is_string()) out += shot.get<std::string>() + ",";
  }
  // The order of the keys has to match the order of the getters in the test below, because the
  // texts are compared as one string without labels.
  for (const char* key : {"changelog", "developerName", "developerWeb", "version", "description", "link"}) {
    out += text(JsonHelper::getStringFromJson(details, key));
  }
  return out;
}

/// The request's outcome: the action it leaves, or "failed".
std::string olderRequest(std::string_view answer) {
  // Only an answer that gives no tree counts as failed. One that reads but names errors still
  // leaves an action, worked out below.
  if (!olderTreeOf(answer)) return "failed";
  // The answer is parsed again because the last error counts and Json sorts its keys: in
  // {"x":1,"2003":"exists"} it would put x last. Which key is last here follows from the order
  // that platform::Json keeps.
  auto parsed = platform::parseJson(answer, {.allowFragments = true});
  const auto ordered = parsed ? std::move(parsed).value() : platform::Json();
  const auto errors = ordered.is_object() ? ordered.find("errors") : ordered.end();
  // The check for an empty object guards the step back from end() on the next line, which needs at
  // least one member. Errors that are empty or no object fall through to the plain "requested"
  // result.
  if (ordered.is_object() && errors != ordered.end() && errors->is_object() && !errors->empty()) {
    const std::string code = std::prev(errors->end()).key();
    // A code outside these three gives 0. The code is the member's key, so the text stored under
    // it has no effect.
    return std::to_string(code == "2003"   ? ActionType::exists
                          : code == "2004" ? ActionType::requested
                          : code == "2007" ? ActionType::rejected
                                           : 0);
  }
  return std::to_string(ActionType::requested);
}

// One body serves three readers in turn: the search, the details of an app and the request for it.
// A row written for one of them therefore also checks what the other two make of an answer that
// isn't theirs.
TEST_F(OlderSessionHandlersTest, PublicStoreAnswersReadAsTheTreeReadThem) {
  const Rows rows = withShapes({
      {"hits and details", R"({"results":[{"id":7,"name":"Maps &amp; More","iconUrl":"/i","countryCode":"DE",
         "price":{"value":"1.5 EUR","currencyCode":"EUR"},"screenshots":["/s1",5,null,"/s2"],"changelog":"c",
         "developerName":{"message":"dev"},"developerWeb":"w","version":2.1,"versionCode":"21","description":"d",
         "link":"l"},{"id":"8","price":{"value":""},"screenshots":"/only","version":"last"},{"price":7},"junk"]})"},
      {"prices", R"({"results":[{"price":{"value":true}},{"price":{"value":null}},{"price":{"value":"x"}},
         {"price":{"value":[1]}},{"price":{"value":-0.0}}]})"},
      {"results an object", R"({"results":{"id":"1","screenshots":{"x":1},"version":"alone"}})"},
      {"results empty", R"({"results":[]})"},
      {"repeated keys", R"({"results":[{"id":"a","id":"b","version":"1","version":"2","screenshots":["x"],
         "screenshots":["y"]}]})"},
      {"errors", R"({"errors":{"2007":"rejected","b":1,"2007":"again"}})"},
      {"errors named last", R"({"errors":{"x":1,"2003":"exists"}})"},
      {"errors empty", R"({"errors":{}})"},
      {"errors no object", R"({"errors":["2003"]})"},
  });
  for (const auto& [name, answer] : rows) {
    SCOPED_TRACE(name);
    serve("GET", "/vizaz/external/rest/appstores/APPLE/search", answer);
    serve("GET", "/vizaz/external/rest/appstores/APPLE/details", answer);
    serve("POST", "/brenvold/api/v1/apps/requests", answer);

    auto searcher = std::make_shared<RequestPublicAppHandler>(session->older, session);
    auto recorder = std::make_shared<HitsText>();
    ASSERT_TRUE(searcher->requestPublicApplications("t", recorder));
    pumpUntil([&] { return recorder->hits.has_value(); });
    EXPECT_EQ(*recorder->hits, olderHits(answer));

    // A new app for each row, so that details or action codes left by an earlier answer can't pass
    // for this one's.
    auto app = PublicAppModel::initWithJson({{"id", "1"}}, session);
    int loaded = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(PublicAppModel::kDetailsLoadedNotification,
                                                                           app.get(), [&](const auto&) { ++loaded; });
    ASSERT_TRUE(app->loadDetails());
    // Waits for the request flag to clear and not for the notification, since a failed load is
    // expected to send none. The counter then tells the cases apart: 0 leaves "none", otherwise
    // the details are read.
    pumpUntil([&] { return !app->isDetailModelRequested(); });
    std::string details = "none";
    if (loaded) {
      details.clear();
      for (const auto& shot : app->screenshotUrls()) details += shot + ",";
      for (const auto& value : {app->changelog(), app->developerName(), app->developerWeb(), app->version(),
                                app->appDescription(), app->linkUrl()}) {
        details += text(value);
      }
    }
    EXPECT_EQ(details, olderDetails(answer));

    std::optional<std::string> outcome;
    auto requested = platform::NotificationCenter::defaultCenter().addObserver(
        PublicAppModel::kRequestedNotification, app.get(), [&](const platform::Notification& n) {
          // The codes are read while the notification is being delivered. "failed" in its user
          // info goes before any code, and "none" is a text that olderRequest never returns, so a
          // success without a code shows up as a mismatch.
          const auto codes = app->actionTypes()->codes();
          outcome = n.userInfo.contains("failed") ? "failed" : codes.empty() ? "none" : std::to_string(codes[0]);
        });
    ASSERT_TRUE(app->requestAppWithComment(""));
    pumpUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(*outcome, olderRequest(answer));
  }
}

}  // namespace
}  // namespace brenvold::catalogtest
