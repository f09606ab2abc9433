// SPDX-License-Identifier: Apache-2.0
#include "app/login/ShowTermsViewController.h"

#include <gtest/gtest.h>

#include "LoginScreenTestSupport.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

// Pushes the terms screen onto a navigation controller and checks which answer it reports, how
// often, and what it shows. The screen answers through the callback in its input, which appends to
// results; comparing that whole vector checks both the value and the number of reports. The
// session double records the logout calls that go with an answer. Taps and pops are followed by a
// run of the main loop before the results are read, because leaving the screen is itself something
// it reacts to.
class ShowTermsTest : public testing::LoginScreenTest {
 protected:
  ShowTermsTest() {
    // A plain root controller lies below the terms screen, so there is something to pop back to,
    // and a stack of one means that the terms screen has left.
    nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    show(nav);
  }
  /// Pushes a terms screen whose results go to `results`.
  std::shared_ptr<ShowTermsViewController> push(std::string markdown = "# Terms\n\nUse `apps` *kindly*.") {
    auto screen = std::make_shared<ShowTermsViewController>(session);
    // The input is set before the push, so the term is there when the view loads. The callback
    // captures the fixture, which outlives the screens the tests make.
    screen->input = ShowTermsViewController::Input{[this](bool accepted) { results.push_back(accepted); },
                                                   brenvoldkit::Term{"EULA", 3, std::move(markdown)}};
    nav->pushViewController(screen, false);
    platform::RunLoop::main().runUntilIdle();
    return screen;
  }

  std::shared_ptr<NavigationController> nav;
  std::vector<bool> results;
};

TEST_F(ShowTermsTest, ConfirmNeedsTheSwitchAndReportsTrueExactlyOnce) {
  auto screen = push();
  EXPECT_EQ(screen->termType, "EULA");
  EXPECT_EQ(screen->termVersion, 3);
  EXPECT_TRUE(screen->acceptSwitch->isEnabled());
  EXPECT_FALSE(screen->confirmButton->isEnabled());
  EXPECT_FALSE(screen->termLoadingActivityIndicator->isAnimating());

  screen->confirmButton->tap();  // disabled: nothing
  EXPECT_TRUE(results.empty());
  screen->acceptSwitch->tap();
  EXPECT_TRUE(screen->confirmButton->isEnabled());
  screen->acceptSwitch->tap();
  EXPECT_FALSE(screen->confirmButton->isEnabled());
  // Three taps leave the switch on, after showing that switching it off locks the button again.
  screen->acceptSwitch->tap();

  screen->confirmButton->tap();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(results, std::vector<bool>{true});  // the pop's disappearance adds nothing
  // Accepting and cancelling both reach the session's logout but with different flags: false here,
  // true for cancel.
  EXPECT_EQ(session->calls, std::vector<std::string>{"logged out false"});
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_FALSE(screen->acceptSwitch->isEnabled());
}

TEST_F(ShowTermsTest, CancelAndAnyOtherLeavingReportFalseOnce) {
  auto cancelled = push();
  cancelled->cancelButton->tap();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(session->calls, std::vector<std::string>{"logged out true"});

  // Starts the second half from zero, so the single false below can come from the back button
  // alone.
  results.clear();
  auto left = push();
  nav->popViewController(false);  // the back button
  platform::RunLoop::main().runUntilIdle();
  // The same screen, already answered, is shown and left again; that must not add a second report.
  nav->pushViewController(left, false);
  nav->popViewController(false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(ShowTermsTest, TheTermIsRenderedFourPointsLarger) {
  auto screen = push();
  const auto& text = screen->textView->attributedText();
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->string().find("Terms"), std::string::npos);
  // The Markdown marks must be gone while the word after them stays, which shows the text was
  // rendered and not just copied.
  EXPECT_EQ(text->string().find('#'), std::string::npos);
  ASSERT_FALSE(text->runs().empty());
  // Heading, code and emphasis can fall into separate runs, so checking just the first would miss
  // a style left at another size.
  for (const auto& run : text->runs()) {
    ASSERT_TRUE(run.attributes.font.has_value());
    EXPECT_EQ(run.attributes.font->pointSize, 16);
  }
}

TEST_F(ShowTermsTest, WithoutATermOnlyCancelIsPossible) {
  auto screen = std::make_shared<ShowTermsViewController>(session);
  nav->pushViewController(screen, false);
  // Without a term there is nothing to agree to: the switch stays off limits and the indicator
  // keeps running.
  EXPECT_FALSE(screen->acceptSwitch->isEnabled());
  EXPECT_TRUE(screen->termLoadingActivityIndicator->isAnimating());
}

}  // namespace
}  // namespace brenvold
