// SPDX-License-Identifier: Apache-2.0
#include "app/store/RegularOnlyNavigationController.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using platform::ui::TraitCollection;
using platform::ui::UserInterfaceSizeClass;
using platform::ui::ViewController;

// Checks a navigation controller whose stack follows the horizontal size class: the content in
// regular width, and a placeholder in compact width if one has been named. make() registers the
// scenes of "Split" and takes the controller from that storyboard; the tests then change the
// window's traits and read the stack back. The content and placeholder controllers belong to the
// fixture, so stacks are compared by identity.
TraitCollection widthClass(UserInterfaceSizeClass sizeClass) {
  TraitCollection traits;
  traits.horizontalSizeClass = sizeClass;
  return traits;
}

class RegularOnlyNavigationTest : public platform::ui::testing::UiTest {
 protected:
  // The navigation controller of the storyboard "Split" around "Content", with the placeholder
  // scene "Placeholder" when `withPlaceholder`.
  std::shared_ptr<RegularOnlyNavigationController> make(bool withPlaceholder) {
    // Registered even when `withPlaceholder` is false, so that the identifier set on the
    // controller is the only difference between the two cases. The factory hands out the fixture's
    // own object, not a new one, which the comparisons by pointer rely on.
    platform::ui::Storyboard::registerScene("Split", "Placeholder", [this] { return placeholder; });
    platform::ui::Storyboard::registerInitialScene("Split", [this, withPlaceholder] {
      auto navigation = std::make_shared<RegularOnlyNavigationController>(content);
      if (withPlaceholder) navigation->setPlaceholderViewControllerIdentifier("Placeholder");
      return navigation;
    });
    return std::dynamic_pointer_cast<RegularOnlyNavigationController>(
        platform::ui::Storyboard::storyboardWithName("Split")->instantiateInitialViewController());
  }

  std::shared_ptr<ViewController> content = std::make_shared<ViewController>();
  std::shared_ptr<ViewController> placeholder = std::make_shared<ViewController>();
};

TEST_F(RegularOnlyNavigationTest, SwapsItsStackBetweenContentAndPlaceholderWithTheWidth) {
  auto navigation = make(true);
  auto window = show(navigation);
  ASSERT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<ViewController>>{placeholder});  // compact

  // Only the window's traits change; the swap has to follow from that, with no call on the
  // controller.
  window->setTraitCollection(widthClass(UserInterfaceSizeClass::regular));
  EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<ViewController>>{content});

  // Back in compact width a presented screen goes and the placeholder returns.
  navigation->present(std::make_shared<ViewController>(), false);
  // The screen presented just before must be dismissed by the width change, or it would still
  // cover the placeholder.
  window->setTraitCollection(widthClass(UserInterfaceSizeClass::compact));
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<ViewController>>{placeholder});
}

TEST_F(RegularOnlyNavigationTest, WithoutPlaceholderTheCompactWidthKeepsTheContent) {
  // Same starting width as in the test above, where the placeholder took over at once; without an
  // identifier there is nothing to swap in.
  auto navigation = make(false);
  auto window = show(navigation);
  EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<ViewController>>{content});
}

}  // namespace
}  // namespace brenvold
