// SPDX-License-Identifier: Apache-2.0
#include "app/components/NotificationView.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/components/NotificationWindow.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using platform::RunLoop;
using platform::Seconds;
using platform::ui::ScreenText;

// The banner window is shared by the whole process. It is reset before a test and again after it,
// so that neither a queue nor a running message passes from one test to the next, or to the tests
// of another suite.
class BannerTest : public platform::ui::testing::UiTest {
 protected:
  BannerTest() { NotificationWindow::resetForTesting(); }
  ~BannerTest() override { NotificationWindow::resetForTesting(); }

  // Asks for the window without creating it, so that looking at the banner does not change what is
  // tested. A window that does not exist and a hidden one both give an empty string.
  std::string banner() {
    auto window = NotificationWindow::sharedIfCreated();
    return window ? ScreenText::render(*window) : "";
  }
};

// Keeps the texts of the tapped messages in order, so that a missing tap shows up as well as a
// doubled one.
class TapLog : public NotificationViewDelegate {
 public:
  void didTapOnNotificationView(NotificationView& view) override { taps.push_back(view.text().value_or("")); }
  std::vector<std::string> taps;
};

TEST_F(BannerTest, QueuedMessagesFlipInTurnEachForItsDurationThenTheBannerHides) {
  // The record of animations is shared as well, and the comparison below expects exactly one
  // entry.
  platform::ui::View::clearRecordedAnimations();
  auto first = NotificationView::notifyWithText("Installed", "Mail", 2);
  auto second = NotificationView::notifyWithText("Update available", 3);
  auto window = NotificationWindow::sharedIfCreated();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->frame(), (platform::ui::Rect{0, 0, platform::ui::Screen::main().bounds.width(), 40}));
  EXPECT_EQ(window->windowLevel(), platform::ui::Window::levelStatusBar + 1);
  EXPECT_EQ(window->currentNotification, first);
  EXPECT_TRUE(first->layer().transform.isIdentity());  // the flip ends at rest
  EXPECT_FALSE(first->layer().doubleSided);
  // One entry although two messages were sent: the second waits in the queue and has not been
  // flipped in.
  EXPECT_EQ(platform::ui::View::recordedAnimations(),
            (std::vector<platform::ui::View::AnimationRecord>{{false, 0.8, 0, 0}}));

  // Runs what is due but moves no time on, so the first message is still showing and the second
  // still queued.
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(window->notificationQueue, (std::vector{second}));
  EXPECT_EQ(banner(), "NotificationView \"Installed\" detail=\"Mail\"\n");

  // The two steps add up to the first message's 2 seconds. Stopping at 1.9 shows that it does not
  // leave early, and the last tenth brings in the second.
  RunLoop::main().advance(Seconds(1.9));
  EXPECT_EQ(window->currentNotification, first);
  RunLoop::main().advance(Seconds(0.1));
  EXPECT_EQ(window->currentNotification, second);
  EXPECT_EQ(banner(), "NotificationView \"Update available\"\n");
  EXPECT_TRUE(window->notificationQueue.empty());

  // The second message's 3 seconds end with an empty queue, so the window hides and lets go of its
  // message.
  RunLoop::main().advance(Seconds(3));
  EXPECT_TRUE(window->isHidden());
  EXPECT_EQ(window->currentNotification, nullptr);
  EXPECT_EQ(window->backgroundColor(), platform::Color::clear());
  EXPECT_EQ(banner(), "");
}

TEST_F(BannerTest, ATapTellsTheDelegateAndObserversOnceAndMovesOnAtOnce) {
  auto log = std::make_shared<TapLog>();
  std::vector<const void*> posted;
  // The null argument sets no filter on the sender. The handler notes which object posted, so the
  // test can tell that it was the tapped view.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      NotificationView::tapReceivedNotification, nullptr,
      [&](const platform::Notification& note) { posted.push_back(note.object); });
  auto first = NotificationView::notifyWithText("Push", "Open the catalogue", 5);
  first->delegate = log;
  auto second = NotificationView::notifyWithText("Next", 5);
  RunLoop::main().runUntilIdle();

  // The banner sits in its own window above the key one; the driver shows and taps it there.
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  std::ostringstream out;
  platform::ui::InputDriver driver(out);
  EXPECT_TRUE(driver.execute("screen"));
  // The level 1001 is one above the status bar's, which puts the status bar at 1000.
  EXPECT_EQ(out.str(), "> screen\n== window level 1001\nNotificationView \"Push\" detail=\"Open the catalogue\"\n");

  // Triggers the recognizer directly, with no touch at a position. The delegate call, the posted
  // notification and the change to the second message have all happened when it returns.
  first->gestureRecognizers().front()->recognize();
  EXPECT_EQ(log->taps, (std::vector<std::string>{"Push"}));
  EXPECT_EQ(posted, (std::vector<const void*>{first.get()}));
  auto window = NotificationWindow::sharedIfCreated();
  EXPECT_EQ(window->currentNotification, second);
  RunLoop::main().runUntilIdle();
  // The first message's own timer was cancelled: the second stays for its full time.
  RunLoop::main().advance(Seconds(4.9));
  EXPECT_EQ(window->currentNotification, second);
  RunLoop::main().advance(Seconds(0.1));
  EXPECT_EQ(window->currentNotification, nullptr);
}

// The image is looked up by name when the message is made, the small icon first. With neither name
// registered the view has no image, and the message is still sent.
TEST_F(BannerTest, DetailMessagesUseTheSmallIconElseTheLargeOne) {
  struct Case {
    std::vector<std::string> images;
    std::string shown;
  };
  for (const auto& c : std::vector<Case>{{{"Icon-29", "Icon"}, "Icon-29"}, {{"Icon"}, "Icon"}, {{}, ""}}) {
    // The catalogue is shared, so names from the case before would otherwise still be found and
    // hide the fallback.
    platform::ui::Image::resetCatalogForTesting();
    for (const auto& name : c.images) platform::ui::Image::registerNamed(name, {29, 29});
    auto view = NotificationView::notifyWithDetail("3 apps to install", 1);
    // No time passes between the cases, so the later messages wait in the queue. The check uses
    // the returned view and does not depend on which message is showing.
    auto image = view->image();
    EXPECT_EQ(image ? image->name().value_or("") : "", c.shown);
    EXPECT_EQ(view->detailText(), "3 apps to install");
  }
}

}  // namespace
}  // namespace brenvold
