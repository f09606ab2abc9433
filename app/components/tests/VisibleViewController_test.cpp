// SPDX-License-Identifier: Apache-2.0
#include "app/components/VisibleViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

// Checks which controller counts as the visible one when containers and presentations are nested.
// The search starts at a window's root and descends through the selected tab, the top of a
// navigation stack and a presented controller until it reaches a plain screen. The tests make the
// window visible first and then change the hierarchy, asking again after the change.
class VisibleViewControllerTest : public platform::ui::testing::UiTest {};

TEST_F(VisibleViewControllerTest, TopMostViewControllerFollowsNavigationAndPresentation) {
  EXPECT_EQ(visibleViewControllerForWindow(nullptr), nullptr);
  auto window = std::make_shared<platform::ui::Window>();
  auto shown = std::make_shared<platform::ui::ViewController>();
  auto navigation = std::make_shared<platform::ui::NavigationController>(shown);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  // The answer is the screen inside the navigation controller, not the container that is the
  // window's root.
  EXPECT_EQ(visibleViewControllerForWindow(window), shown);
  auto presented = std::make_shared<platform::ui::ViewController>();
  shown->present(presented, false);
  // Draining the main run loop lets work queued by the presentation finish before the question is
  // asked again.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(visibleViewControllerForWindow(window), presented);
}

TEST_F(VisibleViewControllerTest, TopMostViewControllerFollowsTheSelectedTab) {
  auto tabs = std::make_shared<platform::ui::TabBarController>();
  EXPECT_EQ(topMostViewController(tabs), nullptr) << "nothing selected: none, not the tab bar";
  auto first = std::make_shared<platform::ui::ViewController>();
  auto pushed = std::make_shared<platform::ui::ViewController>();
  auto navigation = std::make_shared<platform::ui::NavigationController>(first);
  auto second = std::make_shared<platform::ui::ViewController>();
  tabs->setViewControllers({navigation, second});
  auto window = std::make_shared<platform::ui::Window>();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  navigation->pushViewController(pushed, false);
  // No tab was selected explicitly, so this also shows that the first one is selected by default,
  // and that a push inside it is followed.
  EXPECT_EQ(visibleViewControllerForWindow(window), pushed);
  tabs->setSelectedViewController(second);
  EXPECT_EQ(visibleViewControllerForWindow(window), second);
  EXPECT_EQ(second->appearance(), platform::ui::ViewController::Appearance::appeared);
  // Switching tabs must also move the appearance states: the navigation controller of the first
  // tab has disappeared, while its stack still holds the pushed screen.
  EXPECT_EQ(navigation->appearance(), platform::ui::ViewController::Appearance::disappeared);
}

}  // namespace
}  // namespace brenvold
