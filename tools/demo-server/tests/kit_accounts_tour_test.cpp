// SPDX-License-Identifier: Apache-2.0
// Accounts, authorization and settings facades against the demo server.
#include <gtest/gtest.h>

#include "kit/accounts/AuthenticationApi.h"
#include "kit/accounts/CurrentAuthorizationApi.h"
#include "kit/accounts/GroupApi.h"
#include "kit/accounts/LessonScheduleSettings.h"
#include "kit/accounts/SettingApi.h"
#include "kit/accounts/UserGroupApi.h"
#include "tools/demo-server/tests/KitTourFixture.h"

namespace demo::testing {
namespace {

using namespace brenvoldkit;

// Exercises login sessions, pending terms, groups and settings through the kit's facades, with the
// demo server answering. A test logs in through the fixture, runs a facade inside call() or
// success(), and compares the parsed answer with the shipped JSON reached through data_ or
// expected(). Call() leaves room for a missing answer, which value_or() turns into a null pointer
// or a chosen fallback, while success() hands back the value itself. Server state carries over
// within a test, so a rename or logout shapes what later steps may expect.
const std::string kClass7a = "0c000000-0000-4000-8000-000000000001";

TEST_F(KitTour, CurrentAuthorizationFollowsTheSessionUntilLogout) {
  // A missing answer and an answer holding a null pointer both end up as nullptr here, so this
  // check accepts either as "not logged in".
  EXPECT_EQ(call<std::shared_ptr<UserInfoWrapper>>(CurrentAuthorizationApi::get).value_or(nullptr), nullptr)
      << "no session yet";
  loginAsTeacher();
  auto info = call<std::shared_ptr<UserInfoWrapper>>(CurrentAuthorizationApi::get).value_or(nullptr);
  ASSERT_NE(info, nullptr);
  const Json& teacher = expected("users", kTeacher, "/user/uuid");
  // These three members are dereferenced below, so the test must stop here if one is absent.
  ASSERT_TRUE(info->user && info->organization && info->roles);
  EXPECT_EQ(info->user->uuid, teacher["user"]["uuid"].get<std::string>());
  EXPECT_EQ(info->user->fullName(), "Tara Teacher");
  EXPECT_EQ(info->organization->uniqueName, data_["organization"]["organization"]["uniqueName"].get<std::string>());
  ASSERT_EQ(info->roles->size(), teacher["roles"].size());
  // Role order counts: the second parsed role must match the second shipped one, so the teacher's
  // record needs at least two roles.
  EXPECT_EQ((*info->roles)[1].name, teacher["roles"][1]["name"].get<std::string>());
  EXPECT_TRUE(info->hasFeature(UserInfoWrapper::ServerFeature::multipleVppTokens));

  auto logout = call<std::shared_ptr<LogoutInfoWrapper>>(AuthenticationApi::logout).value_or(nullptr);
  ASSERT_NE(logout, nullptr);
  EXPECT_EQ(logout->message, "Logged out");
  // The same request returned a full record before the logout, so the null now comes from the
  // ended session.
  EXPECT_EQ(call<std::shared_ptr<UserInfoWrapper>>(CurrentAuthorizationApi::get).value_or(nullptr), nullptr);
}

TEST_F(KitTour, PendingTermsArriveWithTheLoginAnswer) {
  // The refusal itself carries the terms: the body of the 451 answer is handed over as raw bytes
  // and parsed without a second request.
  const Answer refused = login("paul.pending", "demo-paul-2024");
  ASSERT_EQ(refused.status, 451);
  const auto terms = AuthenticationApi::extractTermsToAccept(platform::Data(refused.body.begin(), refused.body.end()));
  ASSERT_TRUE(terms);
  // User records keep their id nested, so the lookup gets the path "/user/uuid"; the group lookups
  // below need no such path.
  const Json& shipped = expected("users", "0b000000-0000-4000-8000-000000000008", "/user/uuid")["pendingTerms"];
  ASSERT_EQ(terms->size(), shipped.size());
  EXPECT_EQ((*terms)[0].type, shipped[0]["type"].get<std::string>());
  EXPECT_EQ((*terms)[0].version, shipped[0]["version"].get<std::int64_t>());
  EXPECT_EQ((*terms)[0].text, shipped[0]["text"].get<std::string>());

  // The outer braces make a JSON array and the middle ones an object with three keys, so one
  // accepted document is sent as a list of one. Type and version are copied from the refusal, so
  // the consent names exactly the terms that were offered.
  const Json accepted = {{{"action", "ACCEPT"}, {"type", (*terms)[0].type}, {"version", (*terms)[0].version}}};
  EXPECT_EQ(login("paul.pending", "demo-paul-2024", accepted).status, 200);
  EXPECT_NE(call<std::shared_ptr<UserInfoWrapper>>(CurrentAuthorizationApi::get).value_or(nullptr), nullptr);
}

TEST_F(KitTour, GroupsAndUserGroupLookup) {
  loginAsTeacher();
  // Facades that need arguments are wrapped in a lambda that receives the completion as done;
  // those taking just a completion, such as CurrentAuthorizationApi::get, are passed directly.
  auto group = call<std::shared_ptr<Group>>([](auto done) { GroupApi::get(kClass7a, done); }).value_or(nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, expected("groups", kClass7a)["name"].get<std::string>());
  ASSERT_TRUE(group->members);
  EXPECT_EQ(group->members->size(), expected("groups", kClass7a)["members"].size());

  // The new name is stored on the server, and the lookup further down expects it, so this save has
  // to come before retrieve().
  group->name = "Class 7a (renamed)";
  auto saved = call<std::shared_ptr<Group>>([&](auto done) { GroupApi::save(*group, done); }).value_or(nullptr);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->name, "Class 7a (renamed)");
  EXPECT_EQ(call<std::shared_ptr<Group>>([](auto done) { GroupApi::get("no-such-group", done); }).value_or(nullptr),
            nullptr);

  // Three ids go in and two records come back: the unknown id is left out and does not fail the
  // request. A missing answer would become an empty list and fail the size check.
  const auto infos = call<std::vector<UserGroupInfo>>([](auto done) {
                       UserGroupApi::retrieve({kTeacher, kClass7a, "unknown"}, done);
                     }).value_or(std::vector<UserGroupInfo>{});
  ASSERT_EQ(infos.size(), 2u);
  // Each entry is identified by its uuid, so the loop does not depend on the order of the answer.
  for (const auto& info : infos) {
    EXPECT_EQ(info.type, info.uuid == kTeacher ? RoleType::user : RoleType::group);
    EXPECT_EQ(info.name, info.uuid == kTeacher ? "Tara Teacher" : "Class 7a (renamed)");
  }
}

TEST_F(KitTour, LessonScheduleAndCustomLoginSettings) {
  loginAsTeacher();
  const auto schedules = success<std::vector<LessonScheduleSettings>>(
      [](auto done) { SettingApi::getSettings<LessonScheduleSettings>(SettingsType::lessonSchedule, done); });
  ASSERT_EQ(schedules.size(), 1u);
  const Json& hours = data_["settings"]["lessonSchedule"]["lessonScheduleHours"];
  ASSERT_EQ(schedules[0].lessonScheduleHours.size(), hours.size());
  EXPECT_EQ(schedules[0].lessonScheduleHours[0].startTimeString, hours[0]["startTime"].get<std::string>());
  // Both back() calls need at least one lesson hour in the shipped settings.
  EXPECT_EQ(schedules[0].lessonScheduleHours.back().endTimeString, hours.back()["endTime"].get<std::string>());

  const std::string server = server_->baseUrl();
  // This local hides the login() helper for the rest of the test.
  const auto login = success<CustomLoginSettings>(
      [&](auto done) { SettingApi::getCustomLoginSettings(server, std::string("tara.teacher"), done); });
  const Json& shipped = data_["settings"]["customLoginSettings"];
  EXPECT_EQ(login.ssoAvailable, shipped["ssoAvailable"].get<bool>());
  ASSERT_EQ(login.loginProviders.size(), shipped["loginProviders"].size());
  EXPECT_EQ(login.loginProviders[0].providerType, LoginProviderType::saml2);
  EXPECT_EQ(login.loginProviders[1].providerType, LoginProviderType::openID);
  EXPECT_EQ(login.loginProviders[1].providerName, shipped["loginProviders"][1]["providerName"].get<std::string>());
}

TEST_F(KitTour, AccountFacadesReportInjectedFaultsAsNoValue) {
  loginAsTeacher();
  for (const char* fault : {"status=503@", "malformed@", "drop@"}) {
    // Clearing first keeps the previous round's rules from mixing with the new ones. The first
    // round then adds "status=503@/vizaz/.*" and the same fault for the usergroup path. The
    // teacher logged in before any rule existed, so the login is unaffected.
    server_->clearFaults();
    server_->addFault(*FaultRule::parse(std::string(fault) + "/vizaz/.*"));
    server_->addFault(*FaultRule::parse(std::string(fault) + "/brenvold/api/v1/usergroup"));
    EXPECT_EQ(call<std::shared_ptr<UserInfoWrapper>>(CurrentAuthorizationApi::get).value_or(nullptr), nullptr) << fault;
    EXPECT_EQ(call<std::shared_ptr<Group>>([](auto done) { GroupApi::get(kClass7a, done); }).value_or(nullptr), nullptr)
        << fault;
    // The fallback holds one element on purpose: if no answer arrived, the list would not be empty
    // and the check would fail. The facade therefore has to deliver an empty list itself.
    EXPECT_TRUE(call<std::vector<UserGroupInfo>>([](auto done) { UserGroupApi::retrieve({kTeacher}, done); })
                    .value_or(std::vector<UserGroupInfo>{UserGroupInfo{}})
                    .empty())
        << fault;
  }
}

}  // namespace
}  // namespace demo::testing
