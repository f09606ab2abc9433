// SPDX-License-Identifier: Apache-2.0
// The bounds of the server's answers through the program: an answer just within its bound is read
// as before; one byte more and its request fails as when no answer came, once, with nothing of it
// kept.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "kit/core/AnswerBounds.h"

namespace brenvold::testing {
namespace {

const std::string kCurrentAuthorization = "GET /vizaz/system/security/currentAuthorization";
const std::string kLogin = "POST /vizaz/security/rest/auth/login";

class AnswerBoundsProgramTest : public EmployeeJourneyFixture {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    keepDeviceUnenrolled();
  }

  /// The answers to `request` brought to `bytes` by spaces behind their JSON.
  void pad(const std::string& request, std::uint64_t bytes) {
    server->addFault(*demo::FaultRule::parse("pad=" + std::to_string(bytes) + "@" + request));
  }

  /// The answers to `request` replaced by `text` (kept in a file beside the data home).
  void answer(const std::string& request, const std::string& text) {
    const auto file = dataHome().parent_path() / (dataHome().filename().string() + "-answer.json");
    std::ofstream(file, std::ios::binary) << text;
    server->addFault(*demo::FaultRule::parse("body=" + file.string() + "@" + request));
  }

  /// An app list of one app whose `member` is a list of `item`, the answer about `bytes` long.
  static std::string appListWithList(const std::string& member, const std::string& item, std::size_t bytes) {
    std::string text = R"({"results":[{"uuid":"h","type":"NATIVE","defaultName":"Hostile",")" + member + R"(":[)";
    while (text.size() + item.size() + 4 < bytes) text.append(item).append(",");
    return text + item + "]}]}";
  }

  static std::string passwordLogin(const std::string& user, const std::string& password) {
    return "tap Agree\n"
           "tap Next\n"
           "type \"User name or e-mail\" " +
           user +
           "\\n\n"
           "type Password " +
           password + "\\n\n";
  }
};

TEST_F(AnswerBoundsProgramTest, TheCurrentAuthorizationJustWithinItsBoundIsRead) {
  pad(kCurrentAuthorization, brenvoldkit::kRecordAnswer.answerBytes);
  start();
  ASSERT_EQ(send(passwordLogin("sam.student", "demo-sam-2024") + "expect Apps\n"), 0) << out.str();
  // Both of its readers took it: the user's roles and the newer session's authorization.
  EXPECT_TRUE(coordinator()->models().userModel());
  const auto authorization = coordinator()->modern()->currentAuthorization();
  ASSERT_TRUE(authorization && authorization->user);
  EXPECT_EQ(authorization->user->name, "sam.student");
  EXPECT_EQ(log.count(kCurrentAuthorization), 1u);
  quit();
}

TEST_F(AnswerBoundsProgramTest, TheCurrentAuthorizationOneByteBeyondItsBoundIsAsIfNoneCame) {
  pad(kCurrentAuthorization, brenvoldkit::kRecordAnswer.answerBytes + 1);
  start();
  // As when the server does not answer it: the login goes on without the user's roles and says so.
  ASSERT_EQ(send(passwordLogin("sam.student", "demo-sam-2024") +
                 "expect Your account's details could not be loaded.\nexpect-not Login failed\n"),
            0)
      << out.str();
  EXPECT_TRUE(coordinator()->chain().isLoggedIn() && coordinator()->models().applicationList());
  EXPECT_FALSE(coordinator()->models().userModel());
  EXPECT_EQ(coordinator()->modern()->currentAuthorization(), nullptr);
  EXPECT_EQ(log.count(kCurrentAuthorization), 1u);
  quit();
}

TEST_F(AnswerBoundsProgramTest, AnAppListWhoseRecordsWouldCostMoreThanItAllowsFailsAsOneBeyondItsBound) {
  // A MiB of empty version objects would make a version record of each: the list is refused as too
  // large, before they are made, and the login fails as for a list beyond its bound, saying that
  // the app list could not be read, and why.
  answer("GET /brenvold/api/v1/apps", appListWithList("versions", "{}", std::size_t{1} << 20));
  start();
  ASSERT_EQ(send(passwordLogin("sam.student", "demo-sam-2024") +
                 "expect Loading Apps has failed\n"
                 "expect The app list could not be read: The server's answer would take more than its size allows "
                 "to read.\n"
                 "expect-not Login failed\n"
                 "expect-not larger than the maximum allowed size\n"),
            0)
      << out.str();
  EXPECT_FALSE(coordinator()->models().applicationList());
  quit();
}

TEST_F(AnswerBoundsProgramTest, AnAppListOfVersionsThatAreNoObjectsIsReadMakingNothingOfThem) {
  // The same MiB of versions that are no objects: no record is made of them, and the login ends as
  // for a store without apps, on the shares.
  answer("GET /brenvold/api/v1/apps", appListWithList("versions", "0", std::size_t{1} << 20));
  start();
  ASSERT_EQ(send(passwordLogin("sam.student", "demo-sam-2024") +
                 "expect Configure Single Sign On\nexpect-not Loading Apps has failed\n"),
            0)
      << out.str();
  const auto list = coordinator()->models().applicationList();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->releaseApplications().empty());
  quit();
}

TEST_F(AnswerBoundsProgramTest, ACurrentAuthorizationWhoseRoleRecordsWouldCostMoreThanItAllowsIsRefusedToTheKitAlone) {
  // Within its bound, but a role record for each empty object: the kit's reading, which keeps them,
  // fails as for one byte beyond the bound; the user's roles, which keep flags only, are read.
  std::string text = R"({"user":{"name":"sam.student"},"roles":[)";
  while (text.size() + 8 < brenvoldkit::kRecordAnswer.answerBytes) text += "{},";
  answer(kCurrentAuthorization, text + "{}]}");
  start();
  ASSERT_EQ(send(passwordLogin("sam.student", "demo-sam-2024") + "expect Apps\n"), 0) << out.str();
  EXPECT_TRUE(coordinator()->chain().isLoggedIn());
  EXPECT_TRUE(coordinator()->models().userModel());
  EXPECT_EQ(coordinator()->modern()->currentAuthorization(), nullptr);
  quit();
}

TEST_F(AnswerBoundsProgramTest, ALoginRefusalWithTermsJustWithinItsBoundShowsTheTerms) {
  // The refusal (451) carries the terms of use, which a login takes up to a record's bound.
  pad(kLogin, brenvoldkit::kLoginAnswer.errorBytes);
  start();
  ASSERT_EQ(send(passwordLogin("paul.pending", "demo-paul-2024") + "expect Accept terms of use\n"), 0) << out.str();
  EXPECT_EQ(log.count(kLogin), 1u);
  quit();
}

TEST_F(AnswerBoundsProgramTest, ALoginRefusalOneByteBeyondItsBoundFailsTheLoginOnce) {
  pad(kLogin, brenvoldkit::kLoginAnswer.errorBytes + 1);
  start();
  ASSERT_EQ(send(passwordLogin("paul.pending", "demo-paul-2024") + "expect Connection failed\n"), 0) << out.str();
  const std::string failed = screenAfter("type Password ********\\n");
  EXPECT_FALSE(printed(failed, "Accept terms of use")) << failed;
  EXPECT_EQ(log.count(kLogin), 1u);
  quit();
}

}  // namespace
}  // namespace brenvold::testing
