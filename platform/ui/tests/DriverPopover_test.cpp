// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/InputDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace platform::ui::testing {
namespace {

// Checks that the driver's "back" first closes a popover in front and leaves the navigation stack
// alone, and that a second "back" pops the top screen.
TEST_F(UiTest, DriverBackClosesAPopoverInFrontBeforeItGoesBack) {
  // The tablet is chosen before anything is shown, so that the popover style stays a popover. The
  // assertion on the effective style stops the test if it does not, since the steps after it would
  // then prove nothing.
  DeviceInfo::setCurrentForTesting(DeviceInfo::tablet());
  auto first = std::make_shared<ViewController>();
  auto second = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(first);
  show(nav);
  nav->pushViewController(second, false);
  auto popover = std::make_shared<ViewController>();
  popover->setModalPresentationStyle(ModalPresentationStyle::popover);
  auto anchor = std::make_shared<BarButtonItem>("Categories", BarButtonItem::Style::plain, nullptr);
  popover->popoverPresentationController()->setBarButtonItem(anchor);
  second->present(popover, false);
  ASSERT_EQ(popover->effectivePresentationStyle(), ModalPresentationStyle::popover);

  std::ostringstream out;
  InputDriver driver(out);
  EXPECT_TRUE(driver.execute("back"));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(nav->viewControllers().size(), 2u);  // the tap outside went back nowhere
  EXPECT_TRUE(driver.execute("back"));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
}  // namespace platform::ui::testing
