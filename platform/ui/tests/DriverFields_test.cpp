// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Switch.h"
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

// What is typed matches as typed first; only when nothing does, without regard to case.
TEST_F(UiTest, DriverMatchesAsTypedFirstThenWithoutRegardToCase) {
  auto screen = std::make_shared<ViewController>();
  show(screen);
  auto accept = std::make_shared<Switch>();
  accept->setAccessibilityIdentifier("accept");
  auto button = std::make_shared<Button>();
  button->setTitle("Accept");
  int taps = 0;
  button->addTarget(ControlEvent::touchUpInside, [&] { ++taps; });
  auto field = std::make_shared<TextField>();
  field->setPlaceholder("User name");
  auto secret = std::make_shared<TextField>();
  secret->setAccessibilityIdentifier("password");
  secret->setSecureTextEntry(true);
  for (const auto& view : std::vector<std::shared_ptr<View>>{accept, button, field, secret})
    screen->view()->addSubview(view);

  std::ostringstream out;
  InputDriver driver(out);
  EXPECT_TRUE(driver.execute("tap accept")) << out.str();
  EXPECT_TRUE(accept->isOn());
  EXPECT_EQ(taps, 0) << "the switch answers as typed; the button only without regard to case";
  EXPECT_TRUE(driver.execute("tap Accept")) << out.str();
  EXPECT_EQ(taps, 1);
  out.str("");
  EXPECT_FALSE(driver.execute("tap ACCEPT"));
  EXPECT_NE(out.str().find("! ACCEPT is on screen 2 times; say which:"), std::string::npos) << out.str();
  EXPECT_TRUE(driver.execute("type \"user NAME\" emma")) << out.str();
  EXPECT_EQ(field->text(), "emma");
  // A field found without regard to case keeps a password masked.
  out.str("");
  EXPECT_TRUE(driver.execute("type PASSWORD not-for-the-screen")) << out.str();
  EXPECT_EQ(secret->text(), "not-for-the-screen");
  EXPECT_NE(out.str().find("> type PASSWORD ********\n"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("not-for-the-screen"), std::string::npos) << out.str();
}

// A line typed so far hides the text of a password once its field is typed whole.
TEST_F(UiTest, DriverSaysWhereTheTextOfAPasswordBeginsInALineTypedSoFar) {
  auto screen = std::make_shared<ViewController>();
  show(screen);
  auto name = std::make_shared<TextField>();
  name->setPlaceholder("User name");
  auto secret = std::make_shared<TextField>();
  secret->setAccessibilityIdentifier("password");
  secret->setSecureTextEntry(true);
  screen->view()->addSubview(name);
  screen->view()->addSubview(secret);
  std::ostringstream out;
  InputDriver driver(out);
  const struct {
    const char* typed;
    std::optional<std::size_t> secretStart;
  } lines[] = {
      {"type password", std::nullopt},  // the field's name is still being typed
      {"type password ", 14},
      {"type password not-for-the-screen", 14},
      {"  type  Password x", 17},  // found without regard to case
      {"type Elsewhere x", 15},    // no field on screen takes it
      {"type \"Some where\"", 11},
      {"type \"Some where\" x", 11},
      {"type \"password\"x", 15},
      {"type \"User name\" emma", std::nullopt},
      {"tap password x", 13},  // a password after its field's name, the command word wrong
      // Slips: other blanks, the command in capitals (no command, but its text is a password).
      {"type\tpassword x", 14},
      {"type password\tx", 14},
      {"type \t password  x", 16},
      {"TYPE password x", 14},
      {"Type PassWord x", 14},
      // A quote left open: what follows a password field's name, or a name no field's starts with.
      {"type \"password x", 15},
      {"type \"Password\tx", 15},
      {"type \"Some where", 11},
      {"type \"User n", std::nullopt},
      {"type \"user name x", 16},
      // A quote closed after the password, also where no field's name starts so.
      {"type \"password x\"", 15},
      {"type \"Elsewhere x\"", 16},
      // A command word that runs no command: one slip from `type` is `type`, in any case.
      {"tpye password x", 14},
      {"typed password x", 15},
      {"tpye Elsewhere x", 15},
      {"typ Elsewhere x", 14},
      {"TYOE Elsewhere x", 15},
      {"ytpe \"password x", 15},
      {"ttype \"Some where", 12},
      // The field's name glued to such a word.
      {"typePassword", std::nullopt},
      {"typePassword x", 13},
      {"typepassword\tx", 13},
      {"TYPEPassword  x", 13},
      {"tpyePassword x", 13},
      {"typPassword x", 12},
      {"typeElsewhere x", 14},
      {"type\"password x", 14},
      {"type\"User name\" emma", std::nullopt},
      // Another word masks only what follows a password field's name.
      {"fill password x", 14},
      {"fill \"password x", 15},
      {"fill \"password x\"", 15},
      {"fill Elsewhere x", std::nullopt},
      {"fill \"Some where", std::nullopt},
      {"tp Elsewhere x", std::nullopt},
      {"tapes Elsewhere x", std::nullopt},
      {"fill \"User name\" emma", std::nullopt},
      {"fillPassword x", 13},
      {"fillElsewhere x", std::nullopt},
      {"screen password x", std::nullopt},
      // The field's name forgotten, or the password alone on its line: a field that no field's name
      // starts with, a word that no command's does (while a password field is on screen).
      {"type not-a-field", 5},
      {"type not-a-field\\n", 5},
      {"type us", std::nullopt},
      {"demo-secret", 0},
      {"my-password", 0},
      {"de", std::nullopt},
      {"exit", std::nullopt},
      {"Password x", 9},
  };
  for (const auto& line : lines) {
    EXPECT_EQ(driver.maskedTextStart(line.typed), line.secretStart) << line.typed;
  }
}

// A tap that does nothing says why; what cannot be seen is neither shown nor tapped.
TEST_F(UiTest, DriverSaysWhyATapDidNothingAndOffersNothingInvisible) {
  auto screen = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(screen);
  show(nav);
  int exits = 0, adds = 0;
  auto exit = std::make_shared<BarButtonItem>("Exit", BarButtonItem::Style::plain, [&] { ++exits; });
  exit->setEnabled(false);
  auto spinner = std::make_shared<ActivityIndicatorView>();
  spinner->setHidesWhenStopped(true);
  screen->navigationItem()->setLeftBarButtonItems({exit, std::make_shared<BarButtonItem>(spinner)});
  auto add = std::make_shared<BarButtonItem>("Add", BarButtonItem::Style::plain, [&] { ++adds; });
  add->setTintColor(Color::clear());
  auto blank = std::make_shared<BarButtonItem>("", BarButtonItem::Style::plain, [&] { ++adds; });
  screen->navigationItem()->setRightBarButtonItems({add, blank});
  auto panel = std::make_shared<View>();
  panel->setAccessibilityIdentifier("panel");
  auto save = std::make_shared<Button>();
  save->setTitle("Save");
  panel->addSubview(save);
  screen->view()->addSubview(panel);

  std::ostringstream out;
  InputDriver driver(out);
  ASSERT_TRUE(driver.execute("screen"));
  EXPECT_NE(out.str().find("NavigationBar [\"Exit\" disabled]\n"), std::string::npos) << out.str();
  const struct {
    const char* command;
    const char* says;
  } taps[] = {
      {"tap Exit", "! Exit is disabled: the screen does not offer it now"},
      {"tap Add", "! nothing titled Add"},
      {"tap Save", nullptr},
  };
  panel->setUserInteractionEnabled(false);
  for (const auto& tap : taps) {
    out.str("");
    EXPECT_FALSE(driver.execute(tap.command)) << tap.command;
    if (tap.says) {
      EXPECT_NE(out.str().find(tap.says), std::string::npos) << tap.command << "\n" << out.str();
    }
  }
  EXPECT_NE(out.str().find("! Save does not take a tap now: the View #panel around it takes no touches"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(exits + adds, 0);

  // Shown again, they take taps.
  exit->setEnabled(true);
  add->setTintColor(std::nullopt);
  spinner->startAnimating();
  out.str("");
  ASSERT_TRUE(driver.execute("tap Add")) << out.str();
  EXPECT_NE(out.str().find("NavigationBar [\"Exit\"] [ActivityIndicator animating] [\"Add\"]"), std::string::npos)
      << out.str();
  EXPECT_TRUE(driver.execute("tap Exit")) << out.str();
  EXPECT_EQ(exits + adds, 2);
}

}  // namespace
}  // namespace platform::ui::testing
