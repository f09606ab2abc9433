// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "OlderClientTestSupport.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"

namespace brenvold::testing {
namespace {

using Json = nlohmann::json;

// Builds {"roles":[{"uuid":"ADMIN","name":"Role ADMIN"}]} for "ADMIN". Each role gets a name
// because a role without one sets its flag but is not listed. Starting from Json::array() makes an
// empty list come out as [] and not as null.
Json rolesJson(std::initializer_list<const char*> uuids) {
  Json roles = Json::array();
  for (const char* uuid : uuids) roles.push_back({{"uuid", uuid}, {"name", std::string("Role ") + uuid}});
  return Json{{"roles", roles}};
}

class UserModelTest : public ::testing::Test {
 protected:
  // googletest makes a new fixture object for each test, so changes to the session do not leak
  // between tests. The users built in a test share it and can see changes made later.
  std::shared_ptr<FakeOlderClientSession> session = std::make_shared<FakeOlderClientSession>();
};

TEST_F(UserModelTest, VersionFlagsFromTheServerVersionHeader) {
  struct Row {
    std::optional<std::string> header;
    bool split, push, deploy;
  };
  // Parts are compared as numbers: 3.111 is newer than 3.52, and 3.5 is older, though as text
  // 3.111 would sort first. Split permissions begin at 3.52 (3.51.9999 is still too old) and
  // deploying at 4.11; push is off at 3.52 and on at 3.111. A missing header turns all flags on,
  // and so does one that cannot be read, such as "3.x". "3.12345" counts as unreadable too: read
  // as a number, its major version 3 would leave deploying off.
  for (const auto& row : std::vector<Row>{{"3.52", true, false, false},
                                          {"3.111", true, true, false},
                                          {"4.10.5", true, true, false},
                                          {"4.11", true, true, true},
                                          {"3.5", false, false, false},
                                          {"3.51.9999", false, false, false},
                                          {std::nullopt, true, true, true},
                                          {"4.11.0.1", true, true, true},
                                          {"3.x", true, true, true},
                                          {"3.12345", true, true, true}}) {
    SCOPED_TRACE(row.header.value_or("(none)"));
    UserModel user(Json::object(), row.header, session);
    EXPECT_EQ(user.versionHasSplitPermissions(), row.split);
    EXPECT_EQ(user.versionHasExtendedPushSubscription(), row.push);
    EXPECT_EQ(user.versionHasAppDeploying(), row.deploy);
  }
}

TEST_F(UserModelTest, RolesSetFlagsAndOnlyNamedRolesAreListed) {
  // Mixes a complete role with broken ones. A flag needs only the uuid, so the nameless
  // APP_REVIEWER still makes a reviewer, while roles() also needs a name. Entries of the wrong
  // type are passed over without spoiling the rest.
  Json json = {{"roles",
                {{{"uuid", "APP_USER"}, {"name", "App user"}},
                 {{"uuid", "APP_REVIEWER"}},
                 "not an object",
                 {{"uuid", 7}, {"name", "number"}},
                 {{"uuid", "ADMIN"}, {"name", ""}}}}};
  UserModel user(json, std::nullopt, session);
  EXPECT_TRUE(user.isAppstoreUser());
  EXPECT_TRUE(user.isReviewer());
  EXPECT_TRUE(user.isAdmin());
  EXPECT_FALSE(user.isDeveloper());
  EXPECT_EQ(user.roles(), (std::map<std::string, std::string>{{"APP_USER", "App user"}}));

  // With no "roles" key at all, every flag is off and the list is empty.
  UserModel nobody(Json{{"user", {}}}, std::nullopt, session);
  EXPECT_FALSE(nobody.isAppstoreUser() || nobody.isReviewer() || nobody.isAdmin() || nobody.isDeveloper());
  EXPECT_TRUE(nobody.roles().empty());
}

TEST_F(UserModelTest, AppstoreSearchIsFixedByTheSettingsHeldWhenMade) {
  session->settings =
      std::make_shared<ServerSettingsModel>(Json{{"results", {{{"customizing", {{"hideAppRequester", true}}}}}}});
  UserModel hidden(rolesJson({"APPSTORE_USER"}), "3.0", session);
  // Taken away between the two constructions: `hidden` must keep the answer it was built with,
  // while `shown` sees no settings and falls back to allowing the search.
  session->settings.reset();
  UserModel shown(rolesJson({"APPSTORE_USER"}), "3.0", session);
  EXPECT_FALSE(hidden.allowAppstoreSearch());
  EXPECT_TRUE(shown.allowAppstoreSearch());
  // No settings are held by now, so it is the role that decides: ADMIN alone does not bring the
  // search.
  EXPECT_FALSE(UserModel(rolesJson({"ADMIN"}), "3.0", session).allowAppstoreSearch());
}

TEST_F(UserModelTest, ApproveAndRejectRulesWithoutSplitPermissions) {
  session->userUuid = "USER-1";
  // The operations are 0 because these users judge by role; the bits matter only with split
  // permissions.
  auto version = [](const char* status, bool step = false, std::optional<std::string> assignee = std::nullopt) {
    return CatalogueVersionFacts{status, step, std::move(assignee), 0};
  };
  // 3.51 is the last minor version below 3.52, so the role rules apply to all four users.
  UserModel reviewer(rolesJson({"APP_REVIEWER"}), "3.51", session);
  UserModel developer(rolesJson({"APP_DEVELOPER"}), "3.51", session);
  UserModel admin(rolesJson({"ADMIN"}), "3.51", session);
  UserModel both(rolesJson({"APP_REVIEWER", "APP_DEVELOPER"}), "3.51", session);
  struct Row {
    const char* what;
    // A reference, so the users above must outlive the rows.
    const UserModel& user;
    bool workflow;
    CatalogueVersionFacts version;
    bool approve, reject;
  };
  // Without a workflow, a reviewer approves in REVIEW and rejects in REVIEW or RELEASE, a
  // developer does both in DEVELOPMENT, and an admin may reject a release. With a workflow, a step
  // given to "OTHER" stops a plain reviewer; it must name the user's uuid ("USER-1") or role
  // ("APP_REVIEWER"). An admin, or someone who is both reviewer and developer, passes all the
  // same. A developer may then approve but not reject a DEVELOPMENT version.
  std::vector<Row> rows = {
      {"reviewer, development", reviewer, false, version("DEVELOPMENT"), false, false},
      {"reviewer, review", reviewer, false, version("REVIEW"), true, true},
      {"reviewer, release", reviewer, false, version("RELEASE"), false, true},
      {"reviewer, archive", reviewer, false, version("ARCHIVE"), false, false},
      {"developer, development", developer, false, version("DEVELOPMENT"), true, true},
      {"developer, review", developer, false, version("REVIEW"), false, false},
      {"admin, release", admin, false, version("RELEASE"), false, true},
      {"workflow: reviewer, step for another", reviewer, true, version("REVIEW", true, "OTHER"), false, false},
      {"workflow: reviewer, step for the user", reviewer, true, version("REVIEW", true, "USER-1"), true, true},
      {"workflow: reviewer, step for the user's role", reviewer, true, version("REVIEW", true, "APP_REVIEWER"), true,
       true},
      {"workflow: reviewer and developer", both, true, version("REVIEW", true, "OTHER"), true, true},
      {"workflow: admin", admin, true, version("REVIEW", true, "OTHER"), true, true},
      {"workflow: developer, development", developer, true, version("DEVELOPMENT", true), true, false},
      {"workflow: reviewer, release", reviewer, true, version("RELEASE", true), false, true},
      {"workflow inactive on the server", reviewer, false, version("REVIEW", true, "OTHER"), true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Changed after the users were built, so the flag has to be read from the session on each
    // question, not kept by the user.
    session->workflowActive = row.workflow;
    EXPECT_EQ(row.user.isAllowedToApprove(row.version), row.approve);
    EXPECT_EQ(row.user.isAllowedToReject(row.version), row.reject);
  }
}

TEST_F(UserModelTest, SplitPermissionsComeFromTheVersionsOperations) {
  // No roles at all, so each permission granted below can only come from the version's bits.
  UserModel user(rolesJson({}), "3.52", session);
  // The step is given to "OTHER", so the workflow rule would refuse; a positive answer shows that
  // it was not asked.
  auto with = [](const char* status, std::uint64_t operations) {
    return CatalogueVersionFacts{status, true, "OTHER", operations};
  };
  session->workflowActive = true;  // the workflow rule is not used with split permissions
  EXPECT_TRUE(user.isAllowedToApprove(with("DEVELOPMENT", UserModel::kMoveVersionDevelopmentReview)));
  EXPECT_TRUE(user.isAllowedToApprove(with("REVIEW", UserModel::kApproveVersion)));
  // The right to reject does not bring the right to approve in the same state.
  EXPECT_FALSE(user.isAllowedToApprove(with("REVIEW", UserModel::kRejectVersion)));
  // All 64 bits are set, so it is the state that refuses: a released version has nowhere further
  // to be approved to. The archive is the same for rejecting.
  EXPECT_FALSE(user.isAllowedToApprove(with("RELEASE", ~0ull)));
  EXPECT_TRUE(user.isAllowedToReject(with("DEVELOPMENT", UserModel::kMoveVersionDevelopmentArchive)));
  EXPECT_TRUE(user.isAllowedToReject(with("REVIEW", UserModel::kRejectVersion)));
  EXPECT_TRUE(user.isAllowedToReject(with("RELEASE", UserModel::kMoveVersionReleaseReview)));
  EXPECT_FALSE(user.isAllowedToReject(with("ARCHIVE", ~0ull)));
  EXPECT_TRUE(user.isAllowedToReadReviewVersion(with("REVIEW", UserModel::kReadVersionReview)));
  // Read rights are separate for each state: the review bit says nothing about development.
  EXPECT_FALSE(user.isAllowedToReadDevelopmentVersion(with("REVIEW", UserModel::kReadVersionReview)));

  EXPECT_FALSE(user.showAppstore()) << "no list held";
  // The second version is a release that carries the review bit, so the review view opens although
  // no listed version is itself in REVIEW.
  session->listedVersions = {with("DEVELOPMENT", UserModel::kReadVersionDevelopment),
                             with("RELEASE", UserModel::kReadVersionRelease | UserModel::kReadVersionReview)};
  EXPECT_TRUE(user.showAppstore());
  EXPECT_TRUE(user.allowReviewView());
  EXPECT_TRUE(user.allowDevelopmentView());
  EXPECT_TRUE(user.couldReadApplications());
  // The development bit is there but no listed version has the approve bit, so asking for both
  // must fail.
  EXPECT_FALSE(
      user.hasAllowedAppstoreOperationOnAnyApp(UserModel::kReadVersionDevelopment | UserModel::kApproveVersion))
      << "every bit must be allowed";
}

TEST(ServerSettingsModelTest, FullAnswer) {
  // Texts come either plain or as a map by language. The phone has both languages and de_DE wins;
  // the imprint has only en_US, which is then used.
  auto json = Json::parse(R"({"results":[{
      "categories":{"enabled":false},
      "customizing":{"title":"Our apps","hideAppRequester":true},
      "support":{"email":"help@example.org","phone":{"de_DE":"0800","en_US":"0801"},
                 "text":"Call &amp; write","imprint":{"en_US":"Imprint"},
                 "faq":[{"question":"Q1","answer":{"en_US":"A1"}},{"question":"Q2"},{"answer":"A3"},"x",
                        {"question":"Q4","answer":"A4"}]}}]})");
  ServerSettingsModel settings(json);
  EXPECT_FALSE(settings.useCategories());
  EXPECT_TRUE(settings.hideAppRequester());
  EXPECT_EQ(settings.title(), "Our apps");
  EXPECT_EQ(settings.phone(), "0800");
  // The HTML entity in the answer is decoded, so "&amp;" becomes "&".
  EXPECT_EQ(settings.supportText(), "Call & write");
  EXPECT_EQ(settings.imprintText(), "Imprint");
  // An entry needs both a question and an answer. Q2, the lone A3 and the bare "x" are dropped,
  // and the order of the others is kept.
  EXPECT_EQ(settings.faqs(), (std::vector<ServerSettingsModel::Faq>{{"Q1", "A1"}, {"Q4", "A4"}}));
  // Compared as text, so the compact form and the key order, "content" before "title", are part of
  // what is promised.
  EXPECT_EQ(settings.faqsJson(), R"([{"content":"A1","title":"Q1"},{"content":"A4","title":"Q4"}])");
  // Compared as JSON values, so key order does not matter here. The two labels are not in the
  // server's answer; the model adds them.
  EXPECT_EQ(settings.supportJson(), (Json{{"content", "Call & write"},
                                          {"phone", "0800"},
                                          {"phoneLabel", "Phone"},
                                          {"email", "help@example.org"},
                                          {"emailLabel", "Email"}}));
}

TEST(ServerSettingsModelTest, TheFaqPageTakesWhatATreeOfTheEntriesWrites) {
  // Texts that JSON escapes: quotes, backslashes, line breaks, controls; others as they are.
  Json faq = Json::array();
  for (const char* text : {"plain", "say \"hi\"", "back\\slash", "two\nlines\ttab", "bell\x07", "Grüße 🙂", ""}) {
    // The prefix and suffix make question and answer differ, so swapping the two would be noticed.
    faq.push_back({{"question", std::string("Q ") + text}, {"answer", std::string(text) + " A"}});
  }
  ServerSettingsModel settings(Json{{"results", {{{"support", {{"faq", faq}}}}}}});
  // The expected text is written by the JSON library itself from the same entries; faqsJson() must
  // match it byte for byte.
  Json tree = Json::array();
  for (const auto& entry : settings.faqs()) tree.push_back({{"title", entry.question}, {"content", entry.answer}});
  // Entries lost in parsing would be missing from both sides of the next comparison, so their
  // number is checked against the input first.
  ASSERT_EQ(settings.faqs().size(), faq.size());
  EXPECT_EQ(settings.faqsJson(), tree.dump());
}

TEST(ServerSettingsModelTest, EmptyResultsKeepTheDefaults) {
  // An empty list, no list, and a "faq" of the wrong type: each must leave the defaults and not
  // throw.
  for (const char* text : {R"({"results":[]})", R"({})", R"({"results":[{"support":{"faq":"none"}}]})"}) {
    SCOPED_TRACE(text);
    ServerSettingsModel settings(Json::parse(text));
    EXPECT_TRUE(settings.useCategories());
    EXPECT_FALSE(settings.hideAppRequester());
    EXPECT_FALSE(settings.title() || settings.email() || settings.phone() || settings.supportText());
    EXPECT_TRUE(settings.faqs().empty());
    EXPECT_EQ(settings.faqsJson(), "[]");
    // Without support data there is no object at all, whereas the FAQ list is still a valid empty
    // array.
    EXPECT_FALSE(settings.supportJson());
  }
}

}  // namespace
}  // namespace brenvold::testing
