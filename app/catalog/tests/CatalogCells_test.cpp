// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/catalog/AppIconView.h"
#include "app/catalog/ImageContainerView.h"
#include "app/catalog/SelectAppTableCell.h"
#include "app/session/PublicAppModel.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScreenText.h"

namespace brenvold::catalogtest {
namespace {

using namespace platform::ui;

// Feeds version models and image answers to the catalogue's table cell and image views and checks
// what they show. The cell follows the version it was given: a test changes the session's state,
// posts the version's change, and the button and the indicator adapt. Images are handed over by
// calling imageLoaded() directly, which stands in for a download and returns whether the answer
// was accepted. Reachability and the main loop are shared by the whole process, so the fixture
// sets them up before a test and switches reachability back on afterwards.
class CatalogCellsTest : public ::testing::Test {
 protected:
  // Offline: icon URLs start no download, which the run loop would otherwise wait for at the end.
  void SetUp() override {
    platform::RunLoop::resetMainForTesting(clock);
    platform::NetworkReachability::setInternetReachable(false);
  }
  // Leftover work runs while the network still counts as unreachable; switched on earlier, it
  // could start the downloads that the tests avoid.
  void TearDown() override {
    platform::RunLoop::main().runUntilIdle();
    platform::NetworkReachability::setInternetReachable(true);
  }

  // The app's id is derived from the version's, so "v1" belongs to "app-v1" and two versions with
  // different ids also belong to different apps.
  std::shared_ptr<AppVersionModel> nativeVersion(const std::string& uuid) {
    const nlohmann::json version = {{"uuid", uuid}, {"versionName", "1.0"}, {"releaseStatus", "RELEASE"}};
    const nlohmann::json app = {{"uuid", "app-" + uuid}, {"type", "NATIVE"}, {"defaultName", "Mail"}};
    return AppVersionModel::initWithJson(version, app, 0, session);
  }
  static ActionTypes actions(std::initializer_list<ApplicationActionType> codes) {
    ActionTypes out;
    for (auto code : codes) out.add(code);
    return out;
  }
  // Lays the cell out before handing it over, so that tests which compare frames start from a
  // finished layout.
  std::shared_ptr<SelectAppTableCell> cell() {
    auto cell = std::make_shared<SelectAppTableCell>("Cell", false, false);
    cell->layoutIfNeeded();
    return cell;
  }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<FakeCatalogSession> session = makeFakeSession();
};

// A single action appears as its title, several are gathered behind the menu icon, and none hides
// the button. The text of a hidden button is not compared.
TEST_F(CatalogCellsTest, ActionButtonFollowsTheOfferedActions) {
  const struct {
    const char* what;
    ActionTypes offered;
    std::string text;  // the button's screen text
    bool hidden;
  } rows[] = {
      {"one action: its title in upper case", actions({ActionType::install}), "\"INSTALL\"", false},
      {"two actions: the menu icon", actions({ActionType::install, ActionType::approve}), "menu", false},
      {"no action: no button", ActionTypes{}, "", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto version = nativeVersion("v1");
    version->setActionTypes(row.offered);
    auto c = cell();
    c->setApplication(version, session->useCategories());
    EXPECT_EQ(c->actionButton()->isHidden(), row.hidden);
    if (!row.hidden) {
      EXPECT_EQ(c->actionButton()->screenText(), row.text);
    }
  }
}

// While an action runs, the button becomes 40 wide and grows or shrinks from the left. With
// made-up numbers, a button from 200 to 280 would become one from 240 to 280.
TEST_F(CatalogCellsTest, RunningActionShrinksTheButtonKeepingItsRightEdge) {
  auto version = nativeVersion("v1");
  // Lets the version work out its own actions, instead of setting them by hand as the test above
  // does.
  version->validateActionType();
  ASSERT_TRUE(version->offers(ActionType::install));
  auto c = cell();
  c->setApplication(version, session->useCategories());
  const Rect idle = c->actionButton()->frame();
  EXPECT_EQ(idle.width(), c->actionButton()->sizeThatFits({}).width + 16);
  EXPECT_FALSE(c->activityIndicator()->isAnimating());

  session->installing.insert(version.get());
  // Changing the session's set does not redraw anything by itself; the cell reacts to this
  // notification.
  version->postActionTypeChanged();
  Rect running = c->actionButton()->frame();
  EXPECT_EQ(running.width(), 40);
  EXPECT_EQ(running.maxX(), idle.maxX());
  EXPECT_TRUE(c->activityIndicator()->isAnimating());
  EXPECT_FALSE(c->actionButton()->isEnabled());
  EXPECT_EQ(c->actionButton()->titleAlpha(), 0);

  session->installing.clear();
  version->postActionTypeChanged();
  // The whole frame is compared, so neither the width nor the position may drift over a run.
  EXPECT_EQ(c->actionButton()->frame(), idle);
  EXPECT_FALSE(c->activityIndicator()->isAnimating());
  EXPECT_EQ(c->actionButton()->titleAlpha(), 1);

  // A cell that went away no longer hears the version.
  c.reset();
  // Nothing is expected afterwards: the test passes if the notification does not reach the
  // destroyed cell.
  version->postActionTypeChanged();
}

// The version label carries the price for store apps. A price of 0 and a missing price both read
// as free; 0.99 with EUR reads "0.99 EUR".
TEST_F(CatalogCellsTest, PublicStoreAppsShowPriceOrFree) {
  const struct {
    nlohmann::json price;
    std::string shown;
  } rows[] = {
      {{{"value", 0.99}, {"currencyCode", "EUR"}}, "0.99 EUR"},
      {{{"value", 0}, {"currencyCode", "EUR"}}, localizedStringForKey("Free")},
      {nullptr, localizedStringForKey("Free")},  // no price: -1
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    nlohmann::json hit = {{"id", "7000001"}, {"name", "Atlas of Birds"}};
    // For the last row the key is left out of the record entirely, not written as null.
    if (!row.price.is_null()) hit["price"] = row.price;
    auto app = PublicAppModel::initWithJson(hit);
    auto c = cell();
    c->setApplication(app, session->useCategories());
    EXPECT_EQ(c->appLabel()->text(), "Atlas of Birds");
    EXPECT_EQ(c->versionLabel()->text(), row.shown);
    EXPECT_TRUE(c->iconButton()->isEnabled());
  }
}

// A table reuses its cells, so the picture for an earlier app can arrive late. The answer is
// matched by URL: the first one is refused and leaves the placeholder, the second is shown.
TEST_F(CatalogCellsTest, ImageAnswersCountOnlyForTheCurrentUrl) {
  auto first = nativeVersion("v1");
  auto second = nativeVersion("v2");
  first->setIconUrl("http://127.0.0.1:1/first.png");
  second->setIconUrl("http://127.0.0.1:1/second.png");
  auto c = cell();
  c->setApplication(first, session->useCategories());
  c->setApplication(second, session->useCategories());  // the cell was reused
  const auto picture = std::make_shared<const Image>("icon", Size{57, 57});
  EXPECT_FALSE(c->imageLoaded(picture, "http://127.0.0.1:1/first.png"));
  EXPECT_EQ(c->iconButton()->currentImage()->name(), "ic_list_noicon.png");
  EXPECT_TRUE(c->imageLoaded(picture, "http://127.0.0.1:1/second.png"));
  EXPECT_EQ(c->iconButton()->currentImage(), picture);
  // A failed load for the current URL counts as an answer too, and the placeholder comes back in
  // place of the earlier picture.
  EXPECT_TRUE(c->imageLoaded(nullptr, "http://127.0.0.1:1/second.png"));  // a failed load
  EXPECT_EQ(c->iconButton()->currentImage()->name(), "ic_list_noicon.png");
}

// One view is given both kinds in turn. A bare file name is a resource picture that shows at once
// and without a mask; an http address is a remote icon, which gets the mask and the shadow and
// waits for its picture.
TEST_F(CatalogCellsTest, IconViewTellsRemoteIconsFromResourcePictures) {
  auto view = std::make_shared<AppIconView>(Rect(0, 0, 100, 100));
  view->loadIconForUrl("ic_move_store.png", "Store");
  EXPECT_EQ(view->iconButton()->currentImage()->name(), "ic_move_store.png");
  EXPECT_FALSE(view->imgView()->mask());
  EXPECT_EQ(view->label()->text(), "Store");

  view->loadIconForUrl("http://127.0.0.1:1/icon.png", "Mail");
  EXPECT_EQ(view->imgView()->mask(), view->maskView());
  EXPECT_EQ(view->imageView()->image()->name(), "AppIconShadow.png");
  const auto picture = std::make_shared<const Image>("icon", Size{57, 57});
  EXPECT_FALSE(view->imageLoaded(picture, "http://127.0.0.1:1/other.png"));
  EXPECT_TRUE(view->imageLoaded(picture, "http://127.0.0.1:1/icon.png"));
  EXPECT_EQ(view->iconButton()->currentImage(), picture);
}

// Without a maximum the width given to the constructor counts: 400 by 300 at width 80 gives a
// height of 60. The tall picture would need 80 by 320 and is cut to 150. With a maximum of 50 by
// 50 the wide picture becomes 50 by 37.5, and the fraction is dropped. A failed load takes 100 by
// 100, limited by the maximum if there is one.
TEST_F(CatalogCellsTest, ImageContainerSizesItselfByItsPicture) {
  const std::string url = "http://127.0.0.1:1/shot.png";
  const auto wide = std::make_shared<const Image>("shot", Size{400, 300});
  struct Case {
    const char* what;
    std::optional<Size> maxSize;
    ImagePtr image;  // none: the load failed
    Size expected;
  };
  const Case cases[] = {
      {"default width, aspect kept", std::nullopt, wide, {80, 60}},
      {"capped at the first height", std::nullopt, std::make_shared<const Image>("tall", Size{100, 400}), {80, 150}},
      {"failed, no maximum", std::nullopt, nullptr, {100, 100}},
      {"fitted into the maximum", Size{50, 50}, wide, {50, 37}},
      {"failed, within the maximum", Size{300, 40}, nullptr, {100, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = std::make_shared<ImageContainerView>(Rect(5, 7, 10, 150.6), 80);
    // The height of the first frame becomes the limit, with its fraction dropped: 150.6 gives 150.
    EXPECT_EQ(view->maxHeight(), 150);
    EXPECT_EQ(view->colors(),
              (std::vector<platform::Color>{platform::Color::white(244 / 255.0), platform::Color::white(208 / 255.0)}));
    // The maximum is set before the URL, so that it is in place when the picture arrives and the
    // view takes its size.
    view->setMaxSize(c.maxSize);
    view->setImageUrl(url);
    EXPECT_TRUE(view->activityIndicator()->isAnimating()) << "nothing cached: it spins";
    // An answer for another URL must not end the wait, although it carries a usable picture.
    EXPECT_FALSE(view->imageLoaded(wide, "http://127.0.0.1:1/other.png"));
    EXPECT_TRUE(view->imageLoaded(c.image, url));
    EXPECT_FALSE(view->activityIndicator()->isAnimating());
    // The origin stays at 5, 7; the size alone follows the picture.
    EXPECT_EQ(view->frame(), Rect(5, 7, c.expected.width, c.expected.height));
    EXPECT_EQ(view->imageView()->image()->name(), c.image ? c.image->name() : "ic_list_noicon.png");
  }
}

}  // namespace
}  // namespace brenvold::catalogtest
