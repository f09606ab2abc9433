// SPDX-License-Identifier: Apache-2.0
#include "app/shell/tests/ProgramFixture.h"

namespace brenvold {
namespace {

using testing::printed;

// The reviewer reaches an app's detail from the menu's "Apps", switches to its review version and
// goes back to the store.
class DetailProgramTest : public testing::ProgramFixture {};

TEST_F(DetailProgramTest, MenuAppsTileDetailAndBack) {
  start();
  ASSERT_EQ(
      send("tap Agree\ntap Next\ntap Login with School account\ntap Sign in as rick.reviewer\nmenu\nselect 1.1\n"), 0)
      << out.str();
  // The catalogue's second row lists Library and Timetable: the tile opens the detail.
  ASSERT_EQ(send("select 1.2\ntap REVIEW\ntap back\n"), 0) << out.str();
  const std::string release = screenAfter("select 1.2");
  for (const char* part :
       {"NavigationBar [Button \"  All\" image=\"bt_navbar_back\"] \"Timetable\"", "Button #tabButton \"REVIEW\"",
        "Label #appVersion \"1.0\"", "Button #mainAction \"Install\"",
        "Label #description \"Timetable for the demo school.\"", "Label #changelog \"Version 1.0\""}) {
    EXPECT_TRUE(printed(release, part)) << part << " missing in\n" << release;
  }
  // The strip switches to the version under review.
  const std::string review = screenAfter("tap REVIEW");
  EXPECT_TRUE(printed(review, "Label #appVersion \"1.1\"")) << review;
  EXPECT_TRUE(printed(review, "Label #changelog \"Version 1.1\"")) << review;
  // Back: the store again.
  const std::string store = screenAfter("tap back");
  EXPECT_TRUE(printed(store, "NavigationBar [\"Menu\"] \"Apps\"")) << store;
  EXPECT_FALSE(printed(store, "#releaseStatusStrip")) << store;
}

}  // namespace
}  // namespace brenvold
