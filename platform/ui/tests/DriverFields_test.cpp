// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/InputDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace platform::ui::testing {
namespace {

// A field standing in a navigation bar (a bar item's view, the title view) is no subview of it.
TEST_F(UiTest, DriverTypesIntoFieldsOfTheNavigationBar) {
  auto screen = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(screen);
  show(nav);
  auto search = std::make_shared<SearchBar>();
  search->setPlaceholder("Search");
  screen->navigationItem()->setRightBarButtonItems({std::make_shared<BarButtonItem>(search)});
  auto title = std::make_shared<TextField>();
  title->setPlaceholder("Title");
  screen->navigationItem()->setTitleView(title);

  std::ostringstream out;
  InputDriver driver(out);
  EXPECT_TRUE(driver.execute("type Search atlas")) << out.str();
  EXPECT_EQ(search->text(), "atlas");
  EXPECT_TRUE(driver.execute("type Title Notes")) << out.str();
  EXPECT_EQ(title->text(), "Notes");
  EXPECT_FALSE(driver.execute("type Other x"));
}

}  // namespace
}  // namespace platform::ui::testing
