// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/session/App.h"
#include "app/session/AppVersionModel.h"
#include "app/session/PublicAppModel.h"

namespace brenvold {
namespace {

// Checks how release statuses are read from text and numbers and how `App` files versions by
// status. The helper builds a version from minimal JSON, leaving the status out when none is
// given.
std::shared_ptr<AppVersionModel> versionIn(std::optional<std::string> status) {
  nlohmann::json version = {{"uuid", "v"}};
  if (status) version["releaseStatus"] = *status;
  return AppVersionModel::initWithJson(version, {{"uuid", "a"}}, 0, {});
}

// Text is matched by exact case, so "review" gives nothing. Archive is reachable as the number 3
// but not as text, and numbers outside the range, such as 4 and -1, give nothing.
TEST(ReleaseStatusTest, FromTextAndIntegerTakeOnlyTheKnownValues) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<ReleaseStatus>>> texts = {
      {"RELEASE", ReleaseStatus::release},
      {"REVIEW", ReleaseStatus::review},
      {"DEVELOPMENT", ReleaseStatus::development},
      {"ARCHIVE", std::nullopt},
      {"review", std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto& [text, status] : texts) EXPECT_EQ(releaseStatusFromText(text), status) << text.value_or("(none)");
  EXPECT_EQ(releaseStatusFromInt(3), ReleaseStatus::archive);
  EXPECT_EQ(releaseStatusFromInt(4), std::nullopt);
  EXPECT_EQ(releaseStatusFromInt(-1), std::nullopt);
}

TEST(AppRecordTest, VersionPerStatusAndPublicApp) {
  App app;
  app.add(versionIn("DEVELOPMENT"));
  // The archived version is dropped: two are added, one is kept.
  app.add(versionIn("ARCHIVE"));
  EXPECT_EQ(app.versions().size(), 1u);
  EXPECT_EQ(app.version(ReleaseStatus::development), app.developmentVersion);
  EXPECT_EQ(app.version(ReleaseStatus::archive), nullptr);

  auto publicApp = std::make_shared<PublicAppModel>();
  publicApp->setUuid("p-1");
  App store = App::forPublicApp(publicApp);
  EXPECT_EQ(store.appUuid, "p-1");
  ASSERT_EQ(store.versions().size(), 1u);
  // A public app fills the review slot.
  EXPECT_EQ(store.reviewVersion, publicApp);
}

}  // namespace
}  // namespace brenvold
