// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/components/AsyncImageView.h"
#include "app/components/BVTabBarButton.h"
#include "app/components/NavigationBarAppearances.h"
#include "app/components/ShellConfiguration.h"
#include "app/components/ViewLayout.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/ui/Nib.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using platform::ui::Rect;
using platform::ui::View;

// Fixture for small views that read global state: the nib registry and the shell configuration.
// The reset comes before the registration, since the other order would drop the tab button's nib
// again. The destructor clears the configuration, so that no later test picks up its colours.
class SharedViewsTest : public platform::ui::testing::UiTest {
 protected:
  SharedViewsTest() {
    platform::ui::Nib::resetForTesting();
    BVTabBarButton::registerNib();
  }
  ~SharedViewsTest() override { setShellConfiguration(nullptr); }
};

// The same constant goes to all four edges with its sign unchanged. On the right and at the bottom
// a positive constant points outwards, so 8 moves the child by 8 in both directions and keeps it
// at 300 by 200, with its right edge at 308. Callers that want a margin all round do not get one
// from this value.
TEST_F(SharedViewsTest, PinnedSubviewsUseTheSameConstantOnEveryEdge) {
  for (double inset : {0.0, 8.0}) {
    SCOPED_TRACE(inset);
    auto parent = std::make_shared<View>(Rect{0, 0, 300, 200});
    auto child = std::make_shared<View>();
    addPinnedSubview(*parent, child, inset);
    EXPECT_FALSE(child->translatesAutoresizingMaskIntoConstraints());
    ASSERT_EQ(child->constraints().size(), 4u);
    for (const auto& constraint : child->constraints()) {
      EXPECT_TRUE(constraint->isActive());
      EXPECT_EQ(constraint->constant(), inset);  // trailing and bottom not negated
    }
    EXPECT_EQ(child->frame(), (Rect{inset, inset, 300, 200}));  // shifted, not inset
  }
}

// The copy takes over both views and the constant, with the new multiplier. The priority of 250 is
// not carried over and the copy starts inactive, so a caller has to set and activate it as needed.
TEST_F(SharedViewsTest, ConstraintsCopyWithAnotherMultiplierOnlyWithBothItems) {
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  auto width = a->widthAnchor().constraintEqualTo(b->widthAnchor(), 4);
  width->setPriority(250);
  auto copy = withMultiplier(*width, 0.5);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->firstItem(), a);
  EXPECT_EQ(copy->secondItem(), b);
  EXPECT_EQ(copy->multiplier(), 0.5);
  EXPECT_EQ(copy->constant(), 4);
  EXPECT_FALSE(copy->isActive());
  EXPECT_NE(copy->priority(), 250);
  // A constraint to a constant has no second view, and the result is null, which callers have to
  // check.
  EXPECT_EQ(withMultiplier(*a->widthAnchor().constraintEqualToConstant(10), 2), nullptr);
}

TEST_F(SharedViewsTest, TabButtonsColourLineAndTitleByTheirSelection) {
  auto configuration = std::make_shared<Configuration>();
  configuration->setNavBarItemColor(colorWithRGBHex(0x777777));
  // Set before the tab is made, so that the tab finds the colour for its unselected state.
  setShellConfiguration(configuration);
  auto tab = BVTabBarButton::make({0, 0, 120, 44});
  tab->setTintColor(colorWithRGBHex(0x95B507));
  tab->setButtonTitle("Apps");
  // The tab refers to its subviews weakly. Locking gives null if they are gone, hence the check
  // before they are used.
  auto button = tab->tabButton.lock();
  auto line = tab->highlightLine.lock();
  ASSERT_TRUE(button && line);
  EXPECT_EQ(tab->unselectedColor, colorWithRGBHex(0x777777));
  EXPECT_EQ(button->titleLabel()->minimumScaleFactor(), 0.5);

  tab->setSelected(true);
  EXPECT_EQ(line->backgroundColor(), colorWithRGBHex(0x95B507));
  EXPECT_EQ(button->titleColorForState(platform::ui::ControlState::normal), colorWithRGBHex(0x95B507));
  // Deselecting clears the line instead of hiding it, and the title returns to the configured
  // colour. The tint is used for the selected state alone.
  tab->setSelected(false);
  EXPECT_EQ(line->backgroundColor(), platform::Color::clear());
  EXPECT_EQ(button->titleColorForState(platform::ui::ControlState::normal), colorWithRGBHex(0x777777));

  std::vector<std::string> pressed;
  tab->buttonPressHandler = [&](platform::ui::Button& b) { pressed.push_back(b.currentTitle().value_or("")); };
  // The tap goes to the inner button, and the tab passes it on to its handler with that button as
  // argument.
  EXPECT_TRUE(button->tap());
  EXPECT_EQ(pressed, (std::vector<std::string>{"Apps"}));
}

// An empty address and a missing one are treated alike: the view goes straight to the placeholder.
// The identifier records what the view shows or waits for, and it is what a later delivery is
// compared with.
TEST_F(SharedViewsTest, AsyncImagesFallBackToThePlaceholderOrNothing) {
  platform::ui::Image::registerNamed("placeholder", {34, 34});
  auto view = std::make_shared<AsyncImageView>();
  view->loadImage("", "placeholder");
  EXPECT_EQ(view->iconIdentifier, "placeholder");
  EXPECT_TRUE(view->image());
  view->loadImage(std::nullopt, "missing");
  // A placeholder that is not in the catalogue also clears the earlier picture and identifier, so
  // a reused view does not go on showing old content.
  EXPECT_EQ(view->iconIdentifier, std::nullopt);
  EXPECT_FALSE(view->image());

  // A picture the view does not wait for changes nothing (the loader's order: ImageLoader_test).
  auto delivered = std::make_shared<platform::ui::Image>(std::nullopt, platform::ui::Size{34, 34});
  // The view has no identifier now, so the delivered address cannot match. The call returns false
  // and the picture is dropped, as must happen when an answer arrives after the view has moved on.
  EXPECT_FALSE(view->imageLoaded(delivered, "https://cdn.example/icon.png"));
  EXPECT_FALSE(view->image());
  EXPECT_EQ(view->iconIdentifier, std::nullopt);
}

TEST_F(SharedViewsTest, NavigationBarAppearances) {
  platform::ui::NavigationBar bar;
  applyOpaqueAppearance(bar);
  // The appearance is dereferenced in the next lines, so a missing one has to stop the test here.
  ASSERT_TRUE(bar.standardAppearance());
  EXPECT_EQ(bar.standardAppearance()->backgroundColor, colorWithRGBHex(0x3C3C3C));
  EXPECT_EQ(bar.standardAppearance()->titleTextAttributes.foregroundColor, platform::Color::whiteColor());
  EXPECT_EQ(bar.compactAppearance(), bar.scrollEdgeAppearance());

  // Applied to the same bar on purpose: the transparent look has to replace what the opaque one
  // set. A background colour is still set along with the transparent background, and the large
  // title turns dark to be legible on a light page.
  applyTransparentAppearance(bar);
  EXPECT_EQ(bar.scrollEdgeAppearance()->background, platform::ui::NavigationBarAppearance::Background::transparent);
  EXPECT_EQ(bar.scrollEdgeAppearance()->backgroundColor, colorWithRGBHex(0xFAFAFA));
  EXPECT_EQ(bar.scrollEdgeAppearance()->largeTitleTextAttributes.foregroundColor, colorWithRGBHex(0x3C3C3C));
}

}  // namespace
}  // namespace brenvold
