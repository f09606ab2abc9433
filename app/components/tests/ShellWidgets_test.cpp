// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/components/NotificationHelper.h"
#include "app/components/RoundView.h"
#include "app/components/ShellConfiguration.h"
#include "app/components/ShellNavigation.h"
#include "app/config/Configuration.h"
#include "app/support/NetworkActivityIndicator.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UserNotificationCenter.h"
#include "platform/ui/Window.h"

namespace brenvold {
namespace {

using platform::ui::Rect;

// Checks the shell's small widgets against fixed numbers: bar layout, navigation resets, dark
// theme strips, local notifications, round views and the network activity indicator. The tests
// build real controllers and views, drive them through their public calls and read back frames,
// flags and counts. The run loop, application, notification centre and shell configuration are
// shared state, so the fixture renews the first three before each test and clears the last one
// afterwards. The navigation tests need the view loaded, or the window made visible, before they
// read the bar or its gesture recognizer.
class ShellWidgetsTest : public ::testing::Test {
 protected:
  // The run loop gets a manual clock, so time does not pass by itself during a test, and the
  // application and notification centre start without leftovers such as requests still pending
  // from an earlier test.
  void SetUp() override {
    platform::RunLoop::resetMainForTesting(std::make_shared<platform::ManualClock>());
    platform::ui::Application::resetForTesting();
    platform::ui::UserNotificationCenter::resetForTesting();
  }
  // The dark theme test installs a configuration for the whole shell; clearing it here keeps that
  // theme from leaking into the next test, even when an ASSERT ends the test early.
  void TearDown() override { setShellConfiguration(nullptr); }

  static std::shared_ptr<Configuration> configuration(Theme theme) {
    auto configuration = std::make_shared<Configuration>(Configuration::Resources{});
    configuration->setTheme(theme);
    return configuration;
  }
};

/// Remembers its content resets.
class ResettingScreen : public platform::ui::ViewController, public ContentResetting {
 public:
  void resetContentAnimated(bool animated) override { resets.push_back(animated); }
  std::vector<bool> resets;
};

// Side margins are 7 and gaps are 8. The first left view covers 7 to 37, the item without a view
// adds a second gap, so the next one starts at 37 + 8 + 8 = 53 and ends at 93. The right view ends
// at 320 - 7 = 313 and so starts at 293. The title takes what is left between the gaps: 93 + 8 =
// 101 up to 293 - 8 = 285, a width of 184.
TEST_F(ShellWidgetsTest, NavigationBarPlacesCustomViewsAndStretchesTheTitleBetweenThem) {
  auto bar = std::make_shared<NavigationBar>();
  bar->setFrame(Rect(0, 0, 320, 44));
  // The x of 100 is deliberately none of the expected positions, so a view that layout leaves
  // alone fails the test; y and height are expected to stay 5 and 30.
  auto view = [](double width) { return std::make_shared<platform::ui::View>(Rect(100, 5, width, 30)); };
  auto first = view(30), second = view(40), right = view(20), title = view(10);
  auto item = std::make_shared<platform::ui::NavigationItem>();
  // An item without a custom view still takes its gap.
  item->setLeftBarButtonItems({std::make_shared<platform::ui::BarButtonItem>(first),
                               std::make_shared<platform::ui::BarButtonItem>(nullptr),
                               std::make_shared<platform::ui::BarButtonItem>(second)});
  item->setRightBarButtonItems({std::make_shared<platform::ui::BarButtonItem>(right)});
  item->setTitleView(title);
  bar->setItems({item});
  bar->layoutSubviews();
  EXPECT_EQ(first->frame(), Rect(7, 5, 30, 30));
  EXPECT_EQ(second->frame(), Rect(53, 5, 40, 30));
  EXPECT_EQ(right->frame(), Rect(293, 5, 20, 30));
  EXPECT_EQ(title->frame(), Rect(101, 5, 184, 30));
}

TEST_F(ShellWidgetsTest, ResettingANavigationControllerReturnsToItsRootAndResetsIt) {
  auto root = std::make_shared<ResettingScreen>();
  auto navigation = std::make_shared<NavigationController>(root);
  auto window = std::make_shared<platform::ui::Window>();
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  navigation->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
  navigation->pushViewController(std::make_shared<ResettingScreen>(), false);
  // Two screens lie above the root at this point, so one call has to drop both and not just the
  // top one.
  resetContentAnimated(*navigation, true);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  // The one-element list checks two things at once: the root was reset exactly once, and the
  // animated flag reached it unchanged.
  EXPECT_EQ(root->resets, std::vector<bool>{true});
  EXPECT_TRUE(std::dynamic_pointer_cast<NavigationBar>(navigation->navigationBar())) << "the shell's bar class";
  resetContentAnimated(*std::make_shared<platform::ui::ViewController>(), false);  // nothing to do
}

TEST_F(ShellWidgetsTest, NavigationControllerLeavesRotationAndKeyboardToItsTop) {
  class Picky : public platform::ui::ViewController {
   public:
    unsigned supportedInterfaceOrientations() const override {
      return platform::ui::InterfaceOrientationMask::portrait;
    }
    bool shouldAutorotate() const override { return false; }
    bool disablesAutomaticKeyboardDismissal() const override { return false; }
  };
  auto empty = std::make_shared<NavigationController>();
  // Without a top screen to ask, the controller answers true; Picky answers false below, which
  // shows that the answer comes from the top screen once there is one.
  EXPECT_TRUE(empty->disablesAutomaticKeyboardDismissal());
  auto navigation = std::make_shared<NavigationController>(std::make_shared<Picky>());
  EXPECT_EQ(navigation->supportedInterfaceOrientations(), platform::ui::InterfaceOrientationMask::portrait);
  EXPECT_FALSE(navigation->shouldAutorotate());
  EXPECT_FALSE(navigation->disablesAutomaticKeyboardDismissal());
  // The recognizer's delegate is read only after the view has been loaded.
  navigation->loadViewIfNeeded();
  EXPECT_EQ(navigation->interactivePopGestureRecognizer()->delegate(), navigation);
}

// The two strips have different conditions. The one in the screen's view needs the dark theme and
// a bar tint, whose colour it takes over; the one inside the navigation bar appears in the dark
// theme without a tint as well.
TEST_F(ShellWidgetsTest, DarkThemeStripsNeedTheDarkThemeAndABar) {
  const auto tint = platform::Color::rgba(0.2, 0.3, 0.4);
  struct Case {
    const char* name;
    Theme theme;
    bool barTint;
    bool strip;
    bool stripInBar;
  };
  for (auto c :
       {Case{"light", Theme::light, true, false, false}, Case{"dark without tint", Theme::dark, false, false, true},
        Case{"dark", Theme::dark, true, true, true}}) {
    SCOPED_TRACE(c.name);
    setShellConfiguration(configuration(c.theme));
    auto screen = std::make_shared<platform::ui::ViewController>();
    auto navigation = std::make_shared<NavigationController>(screen);
    navigation->loadViewIfNeeded();
    auto bar = navigation->navigationBar();
    if (c.barTint) bar->setBarTintColor(tint);
    // A half-point image view at the bar's lower edge plays the separator line. It has to be in
    // the bar before the strips are requested, because making either strip is what hides it.
    auto hairline = std::make_shared<platform::ui::ImageView>();
    hairline->setFrame(Rect(0, 44, 320, 0.5));
    bar->addSubview(hairline);

    auto strip = addTabBarForDarkTheme(*screen);
    ASSERT_EQ(strip != nullptr, c.strip);
    if (strip) {
      EXPECT_EQ(strip->frame(), Rect(0, 0, screen->view()->frame().width(), 29));
      EXPECT_EQ(strip->backgroundColor(), tint);
      EXPECT_EQ(strip->superview(), screen->view());
    }
    auto inBar = addTabBarForDarkThemeInNavigationBar(*screen);
    ASSERT_EQ(inBar != nullptr, c.stripInBar);
    if (inBar) {
      EXPECT_EQ(inBar->frame().origin.y, 44);
      EXPECT_EQ(inBar->frame().height(), 29);
      EXPECT_EQ(inBar->superview(), bar);
      // The strip begins at y 44, where the hairline lies, and reaches down to 73, so a clipping
      // bar would cut off what lies outside its bounds.
      EXPECT_FALSE(bar->clipsToBounds());
    }
    EXPECT_EQ(hairline->isHidden(), c.strip || c.stripInBar);
  }
  EXPECT_EQ(addTabBarForDarkThemeInNavigationBar(*std::make_shared<platform::ui::ViewController>()), nullptr)
      << "no navigation bar";
}

TEST_F(ShellWidgetsTest, ANewerNotificationReplacesOneStillPending) {
  NotificationHelper::showNotificationWithMessage("first");
  NotificationHelper::showNotificationWithMessage("second");
  const auto& pending = platform::ui::UserNotificationCenter::current().pendingNotificationRequests();
  // This has to be an ASSERT, since the lines below index the first request and an empty list
  // would make that invalid.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].identifier, "kolvexa.notification");
  EXPECT_EQ(pending[0].content.body, "second");
  EXPECT_EQ(pending[0].content.title, "");
  EXPECT_TRUE(pending[0].content.defaultSound);
  EXPECT_EQ(pending[0].timeInterval, 2.0);
  EXPECT_FALSE(pending[0].repeats);
}

// The value passed in only decides about clipping: 1.0 and 0.0 both give a layer radius of 40 / 2
// = 20. Widening the view to 80 leaves it at 20 until the radius is set again.
TEST_F(ShellWidgetsTest, RoundViewTakesHalfItsWidthAndClipsOnlyForAPositiveRadius) {
  for (auto [radius, clips] : {std::pair{1.0, true}, std::pair{0.0, false}}) {
    RoundView view(Rect(0, 0, 40, 40));
    view.setCornerRadius(radius);
    EXPECT_EQ(view.layer().cornerRadius, 20);
    EXPECT_EQ(view.clipsToBounds(), clips);
    view.setFrame(Rect(0, 0, 80, 80));
    EXPECT_EQ(view.layer().cornerRadius, 20) << "computed only when set";
  }
}

// Living objects are counted, so destroying the first of two leaves the indicator on, and it goes
// off when the count returns to 0.
TEST_F(ShellWidgetsTest, TheActivityIndicatorShowsWhileAnyCounterLives) {
  auto& application = platform::ui::Application::shared();
  auto first = std::make_unique<NetworkActivityIndicator>();
  auto second = std::make_unique<NetworkActivityIndicator>();
  EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
  first.reset();
  EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
  second.reset();
  EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
  EXPECT_EQ(NetworkActivityIndicator::count(), 0);
}

}  // namespace
}  // namespace brenvold
