// SPDX-License-Identifier: Apache-2.0
// Journey 4 through the program: a reviewer approves one version and rejects another with a
// comment from the store; the server refuses a third decision and the error shows.
#include <gtest/gtest.h>

#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {
namespace {

const std::string kApps = "/brenvold/api/v1/apps/";
const std::string kLibrary = "0e000000-0000-4000-8000-000000000003/versions/0f000000-0000-4000-8000-000000000032";
const std::string kSickNote = "0e000000-0000-4000-8000-000000000005/versions/0f000000-0000-4000-8000-000000000052";
const std::string kParentLetters = "0e000000-0000-4000-8000-000000000009/versions/0f000000-0000-4000-8000-000000000092";

class ReviewerJourneyTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // As in scripts/run.sh: the reviewer's phone stays unenrolled.
    keepDeviceUnenrolled();
    server->addFault(*demo::FaultRule::parse("status=409@PUT " + kApps + kParentLetters + "/approve"));
  }

  /// The release state the server holds for a version.
  std::string releaseStatus(const std::string& versionUuid) {
    std::string status;
    server->inspect([&](demo::DemoData& data) {
      for (const auto& app : data["apps"]) {
        for (const auto& version : app.value("versions", demo::Json::array())) {
          if (version.value("uuid", "") == versionUuid) status = version.value("releaseStatus", "");
        }
      }
    });
    return status;
  }
  demo::Json decisions() {
    demo::Json out;
    server->inspect([&](demo::DemoData& data) { out = data["legacyCatalog"]["decisions"]; });
    return out;
  }
};

TEST_F(ReviewerJourneyTest, ApprovesOneVersionRejectsAnotherWithACommentAndSeesTheRefusedThird) {
  ASSERT_EQ(runJourney("04-reviewer.txt"), 0) << out.str();

  // The reviewer sees the review tab and both decisions' forms as the store's action screen.
  EXPECT_TRUE(printed(screenAfter("tap Approve"), "NavigationBar [\"Cancel\"] \"Approve Library\"")) << out.str();
  const std::string rejectForm = screenAfter("type comment Crashes at start");
  EXPECT_TRUE(printed(rejectForm, "TextView #comment \"Crashes at start\"")) << rejectForm;
  // The refusal: the error over the form, which stays with its decision open.
  const std::string refused = screenAfter("tap Approve", 4);
  EXPECT_TRUE(printed(refused, "Alert \"Error\"")) << refused;
  EXPECT_TRUE(printed(refused, "\"Approve Parent Letters\"")) << refused;

  // The server: two decisions kept, the third refused, the versions where the decisions put them.
  const auto kept = decisions();
  ASSERT_EQ(kept.size(), 2u) << kept.dump();
  EXPECT_EQ(kept[0]["action"], "approve");
  EXPECT_EQ(kept[0]["body"]["releaseStatus"], "RELEASE");
  EXPECT_EQ(kept[1]["action"], "reject");
  // The form adds its note for a version not installed here after the reviewer's words.
  EXPECT_EQ(kept[1]["body"]["comment"].get<std::string>().rfind("Crashes at start", 0), 0u) << kept[1].dump();
  EXPECT_EQ(releaseStatus("0f000000-0000-4000-8000-000000000032"), "RELEASE");
  EXPECT_EQ(releaseStatus("0f000000-0000-4000-8000-000000000052"), kept[1]["body"]["releaseStatus"].get<std::string>());
  EXPECT_NE(releaseStatus("0f000000-0000-4000-8000-000000000052"), "REVIEW");
  EXPECT_EQ(releaseStatus("0f000000-0000-4000-8000-000000000092"), "REVIEW");
  EXPECT_EQ(log.requests({kApps + kLibrary, kApps + kSickNote, kApps + kParentLetters}),
            (std::vector<std::string>{"PUT " + kApps + kLibrary + "/approve", "PUT " + kApps + kSickNote + "/reject",
                                      "PUT " + kApps + kParentLetters + "/approve"}));
}

}  // namespace
}  // namespace brenvold::testing
