// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/store/AppInventoryAppActionSupport.h"
#include "app/store/tests/StoreTestSupport.h"

namespace brenvold {
namespace {

using storetest::TestVersion;
namespace A = ActionType;

// Checks which actions a version's tile offers, by index, and under which titles. This helper asks
// for index 0, 1, 2 and so on until nothing comes back, so it collects the whole list only if the
// indexes have no gaps. The tests set a version's status and offered actions, then compare the
// codes, the titles and the choice between the filtered and the full list.
std::vector<ApplicationActionType> tileCodes(const AppVersionModel& version) {
  std::vector<ApplicationActionType> codes;
  for (std::size_t i = 0; auto entry = tileAction(version, i); ++i) codes.push_back(entry->first);
  return codes;
}

// Filtering closes the gaps: for "RELEASE", approve and reject drop out, so install moves from
// index 1 to 0 and store from 3 to 1. The status is compared with its case, so "release" gives an
// empty tile, as does a missing status.
TEST(TileActions, KeepTileCodesInOfferOrderForListedStatesOnly) {
  struct Case {
    std::optional<std::string> status;
    std::initializer_list<ApplicationActionType> offered;
    std::vector<ApplicationActionType> tile;
  };
  const Case cases[] = {
      {"RELEASE", {A::approve, A::install, A::reject, A::store}, {A::install, A::store}},
      {"REVIEW",
       {A::open, A::update, A::request, A::requested, A::addHomeScreen},
       {A::open, A::update, A::request, A::requested, A::addHomeScreen}},
      {"DEVELOPMENT", {A::downgrade, A::installAgain, A::unsubscribe, A::delete_}, {}},
      {"ARCHIVE", {A::install, A::open}, {}},
      {"release", {A::install}, {}},
      {std::nullopt, {A::install}, {}},
  };
  for (const auto& c : cases) {
    auto version = TestVersion::make(c.status, c.offered);
    EXPECT_EQ(tileCodes(*version), c.tile) << c.status.value_or("<none>");
  }
}

TEST(TileActions, TitlesComeFromTheVersionAndMissingTablesGiveNothing) {
  auto version = TestVersion::make("RELEASE", {A::approve, A::open});
  ActionTypes actions = *version->actionTypes();
  // This changes a copy; the version sees the new title once the table is set again.
  actions.set(A::open, "Öffnen");
  version->setActionTypes(actions);
  ASSERT_TRUE(tileAction(*version, 0));
  EXPECT_EQ(tileAction(*version, 0)->second, "Öffnen");
  // Approve is not kept for "RELEASE", so open is the sole tile action, at index 0.
  EXPECT_FALSE(tileAction(*version, 1));

  AppVersionModel plain;
  EXPECT_FALSE(actionCodes(plain));
  EXPECT_FALSE(tileAction(plain, 0));
  EXPECT_FALSE(unfilteredAction(plain, 0));
}

TEST(TileActions, ActionSupportPicksTheListByShowsAllActions) {
  struct Screen : AppInventoryAppActionSupport {
    bool all = false;
    bool showsAllActions() const override { return all; }
  } screen;
  auto archived = TestVersion::make("ARCHIVE", {A::approve, A::install});
  EXPECT_FALSE(screen.action(0, *archived));
  // The same archived version has no tile action, yet both offered ones appear, in their order,
  // once the screen shows all.
  screen.all = true;
  EXPECT_EQ(screen.action(0, *archived)->first, A::approve);
  EXPECT_EQ(screen.action(1, *archived)->first, A::install);
  EXPECT_FALSE(screen.action(2, *archived));
}

}  // namespace
}  // namespace brenvold
