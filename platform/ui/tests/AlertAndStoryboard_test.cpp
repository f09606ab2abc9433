// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Storyboard.h"

namespace platform::ui {
namespace {

using testing::RecordingController;
using testing::UiTest;

// Checks alerts, action sheets, the older alert view and storyboard segues by driving real
// controllers in a window and reading what they leave behind. Alert tests pick an action, run the
// main run loop until idle, then look at the handlers' results, because handlers wait for that
// loop. Storyboard tests register scenes and segues for a controller class first, then perform
// them, and compare a log shared by the controllers with the expected order of callbacks. Clearing
// that log after the setup keeps earlier lifecycle entries out of the comparison.
class AlertTest : public UiTest {};

TEST_F(AlertTest, ChoosingAnActionByTitleDismissesThenRunsItsHandler) {
  auto root = std::make_shared<ViewController>();
  show(root);
  auto alert =
      std::make_shared<AlertController>("Connection failed", "Please try again", AlertController::Style::alert);
  std::vector<std::string> handled;
  alert->addAction(std::make_shared<AlertAction>("OK", AlertAction::Style::cancel, [&](AlertAction& a) {
    // The suffix records whether the alert was still presented when the handler ran, so the final
    // comparison checks the order of dismissal and handler as well as the call itself.
    handled.push_back(*a.title() + (root->presentedViewController() ? " while shown" : " after dismissal"));
  }));
  auto retry = std::make_shared<AlertAction>("Retry", AlertAction::Style::default_);
  retry->setEnabled(false);
  alert->addAction(retry);
  alert->addTextField([](TextField& field) { field.setPlaceholder("Password"); });
  root->present(alert, true);
  EXPECT_EQ(alert->effectivePresentationStyle(), ModalPresentationStyle::overFullScreen);

  EXPECT_FALSE(alert->chooseAction("Retry"));   // disabled
  EXPECT_FALSE(alert->chooseAction("Cancel"));  // no such action
  EXPECT_TRUE(alert->chooseAction("OK"));
  EXPECT_FALSE(alert->chooseAction("OK"));  // one choice per alert
  // The dismissal shows at once, while the handler is still waiting for the main run loop; that is
  // why the list is empty here and filled only after runUntilIdle().
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(handled.empty());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(handled, (std::vector<std::string>{"OK after dismissal"}));
  EXPECT_EQ(alert->textFields().size(), 1u);
}

TEST_F(AlertTest, ActionSheetsArePopoversOnTabletsAndCancelOnATapOutside) {
  // The device is set before the sheet is made, because whether an action sheet has a popover
  // controller depends on it: the tablet gives one, the phone at the end of this test gives null.
  DeviceInfo::setCurrentForTesting(DeviceInfo::tablet());
  auto root = std::make_shared<ViewController>();
  show(root);
  auto sheet = std::make_shared<AlertController>(std::nullopt, std::nullopt, AlertController::Style::actionSheet);
  bool cancelled = false;
  sheet->addAction(std::make_shared<AlertAction>("Delete", AlertAction::Style::destructive));
  sheet->addAction(
      std::make_shared<AlertAction>("Cancel", AlertAction::Style::cancel, [&](AlertAction&) { cancelled = true; }));
  auto popover = sheet->popoverPresentationController();
  ASSERT_TRUE(popover);
  auto item = std::make_shared<BarButtonItem>("More", BarButtonItem::Style::plain, nullptr);
  popover->setBarButtonItem(item);
  EXPECT_TRUE(popover->hasAnchor());
  root->present(sheet, true);
  // A tap outside stands for the cancel action, so the "Cancel" handler runs, again only once the
  // run loop has turned.
  EXPECT_TRUE(sheet->tapOutside());
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(cancelled);

  DeviceInfo::setCurrentForTesting(DeviceInfo::phone());
  AlertController phoneSheet(std::nullopt, std::nullopt, AlertController::Style::actionSheet);
  EXPECT_EQ(phoneSheet.popoverPresentationController(), nullptr);
}

/// Writes the older alert's delegate calls as "event index".
class AlertLog : public AlertViewDelegate {
 public:
  void clickedButtonAtIndex(AlertView&, long index) override { calls.push_back("clicked " + std::to_string(index)); }
  void willDismissWithButtonIndex(AlertView&, long index) override { calls.push_back("will " + std::to_string(index)); }
  void didDismissWithButtonIndex(AlertView&, long index) override { calls.push_back("did " + std::to_string(index)); }
  std::vector<std::string> calls;
};

TEST_F(AlertTest, OlderAlertsNumberTheirButtonsAndReportTapsAndDismissals) {
  auto root = std::make_shared<ViewController>();
  auto window = show(root);
  auto log = std::make_shared<AlertLog>();
  auto alert = std::make_shared<AlertView>("Install", "Install the app?", log, "Cancel",
                                           std::vector<std::string>{"Install", "Later"});
  // The cancel button takes index 0 and the others follow in the order given: "Install" is 1 and
  // "Later" is 2. Index 3 is past the end and yields no title.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->numberOfButtons(), 3);
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "Later");
  EXPECT_EQ(alert->buttonTitleAtIndex(3), std::nullopt);

  alert->show();
  EXPECT_TRUE(alert->isVisible());
  // The plain root view adds no lines of its own, so the text holds just the presented alert with
  // its buttons in index order.
  EXPECT_EQ(ScreenText::render(*window),
            "== presented overFullScreen\n"
            "Alert \"Install\" message=\"Install the app?\"\n"
            "  Action \"Cancel\" cancel\n"
            "  Action \"Install\"\n"
            "  Action \"Later\"\n");
  // The caller may drop the alert: the system keeps it while it is on screen.
  std::weak_ptr<AlertView> weak = alert;
  alert.reset();
  ASSERT_TRUE(weak.lock());
  // The locked pointer is a temporary that dies with this statement. Keeping it in a variable
  // would hold the alert alive and make the expiry check below fail.
  EXPECT_TRUE(weak.lock()->alertController()->chooseAction("Install"));
  RunLoop::main().runUntilIdle();
  // "Install" has index 1, and the click is reported before the two dismissal calls.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"clicked 1", "will 1", "did 1"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_FALSE(weak.lock());

  // Dismissal in code reports no click; an alert off screen ignores it.
  log->calls.clear();
  auto second = std::make_shared<AlertView>("Error", std::nullopt, log, "OK");
  second->dismissWithClickedButtonIndex(0, false);
  EXPECT_TRUE(log->calls.empty());
  second->show();
  second->dismissWithClickedButtonIndex(0, false);
  // Without animation both dismissal calls have arrived by the time the method returns; no run
  // loop turn is needed.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"will 0", "did 0"}));
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Controllers from make() write into the fixture's log, so its order holds across screens. The
// factories in the tests capture the fixture by reference and must run while it is alive.
class StoryboardTest : public UiTest {
 protected:
  std::shared_ptr<RecordingController> make(const std::string& name) {
    return std::make_shared<RecordingController>(name, log);
  }
  std::vector<std::string> log;
};

class Inventory : public RecordingController {
 public:
  using RecordingController::RecordingController;
  // Only triggerSegue() asks this question; performSegue() goes ahead without it.
  bool shouldPerformSegue(const std::string& identifier, const std::any&) override {
    return identifier != "BlockedSegue";
  }
  bool canPerformUnwindSegueAction(const std::string& action, ViewController&, const std::any&) override {
    // Answering yes to this one action makes the controller an unwind target, which then receives
    // the action in unwind().
    return action == "unwindToInventory";
  }
  void unwind(const std::string& action, StoryboardSegue& segue) override {
    // The segue's source must be a RecordingController, as the entry takes its name from there.
    record(action + " from " + std::dynamic_pointer_cast<RecordingController>(segue.source())->name());
  }
};

// Adds no behaviour: segues are registered per class, so a type of its own lets unwind segues be
// registered for this screen, and a cast can recognise it on the stack.
class Detail : public RecordingController {
 public:
  using RecordingController::RecordingController;
};

TEST_F(StoryboardTest, ScenesComeFromFactoriesAndKnowTheirStoryboard) {
  // A name without registered scenes gives null, not an empty storyboard.
  EXPECT_EQ(Storyboard::storyboardWithName("Compliance"), nullptr);
  Storyboard::registerInitialScene("Active Lesson",
                                   [&] { return std::make_shared<NavigationController>(make("ActiveLesson")); });
  Storyboard::registerScene("Active Lesson", "Wrong", [&] { return make("NotANavigationController"); });
  auto board = Storyboard::storyboardWithName("Active Lesson");
  ASSERT_TRUE(board);
  auto initial = std::dynamic_pointer_cast<NavigationController>(board->instantiateInitialViewController());
  ASSERT_TRUE(initial);
  EXPECT_EQ(initial->storyboard(), board);
  // The storyboard also reaches the controller inside the navigation controller, so the inner
  // screen can make further scenes from it.
  EXPECT_EQ(initial->topViewController()->storyboard(), board);
  // A caller that expects a navigation controller can tell a wrong scene apart.
  EXPECT_EQ(std::dynamic_pointer_cast<NavigationController>(board->instantiateViewController("Wrong")), nullptr);
  EXPECT_EQ(board->instantiateViewController("Missing"), nullptr);
}

TEST_F(StoryboardTest, PushAndModalSeguesBuildTheDestinationAndPrepareFirst) {
  Storyboard::registerScene("AppInventory", "Detail", [&] { return std::make_shared<Detail>("Detail", log); });
  Storyboard::registerSegue<Inventory>("AppDetailViewSegue",
                                       {SegueKind::push, Storyboard::sceneFactory("AppInventory", "Detail")});
  Storyboard::registerSegue<Inventory>("RequestAppSegue", {SegueKind::modal, [&] { return make("Request"); }});
  Storyboard::registerSegue<Inventory>("BlockedSegue", {SegueKind::modal, [&] { return make("Blocked"); }});
  auto inventory = std::make_shared<Inventory>("Inventory", log);
  auto nav = std::make_shared<NavigationController>(inventory);
  show(nav);
  // Drops the entries from showing the first screen, so front() below is the first thing the segue
  // itself caused.
  log.clear();

  inventory->performSegue("AppDetailViewSegue", std::string("mail"));
  // Being first in the log means prepare ran before the destination recorded anything, so the
  // source can still configure it.
  EXPECT_EQ(log.front(), "Inventory.prepare AppDetailViewSegue");
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<Detail>(nav->topViewController()));
  // Brings the inventory back to the top before the modal segue is tried.
  nav->popViewController(false);

  inventory->performSegue("RequestAppSegue");
  EXPECT_TRUE(inventory->presentedViewController());
  inventory->dismiss(false);

  log.clear();
  // Neither call gets as far as prepare, which would have left an entry: the first is refused by
  // shouldPerformSegue(), the second has no registered segue.
  inventory->triggerSegue("BlockedSegue");  // the source says no
  inventory->performSegue("NoSuchSegue");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(inventory->presentedViewController(), nullptr);
}

TEST_F(StoryboardTest, EmbedSeguesRunWhileTheViewLoadsBeforeViewDidLoad) {
  // The last function finds the container view for the child. It calls view() while the source is
  // still loading, so it relies on loadView() having set the view and added tag 5.
  Storyboard::registerSegue<Inventory>("EmbedAppsPagesView",
                                       {SegueKind::embed, [&] { return make("Pages"); },
                                        [](ViewController& source) { return source.view()->viewWithTag(5); }});
  // The segue is registered for Inventory but performed by this subclass, so the lookup must also
  // cover base classes.
  class WithContainer : public Inventory {
   public:
    using Inventory::Inventory;
    void loadView() override {
      // Must come first: it sets the root view that view() returns below. Without it, view() would
      // be asked for a view that does not exist yet.
      ViewController::loadView();
      auto container = std::make_shared<View>(Rect(0, 100, 300, 200));
      container->setTag(5);
      view()->addSubview(container);
    }
  };
  auto source = std::make_shared<WithContainer>("Source", log);
  source->loadViewIfNeeded();
  // The child is fully embedded before the source's viewDidLoad, so that method can already use
  // it.
  EXPECT_EQ(log, (std::vector<std::string>{"Source.prepare EmbedAppsPagesView", "Pages.viewDidLoad",
                                           "Pages.didMoveToParent", "Source.viewDidLoad"}));
  ASSERT_EQ(source->childViewControllers().size(), 1u);
  auto pages = source->childViewControllers().front();
  EXPECT_EQ(pages->view()->superview(), source->view()->viewWithTag(5));
  // The child fills the container in the container's own coordinates: a container at (0, 100)
  // sized 300 by 200 gives the child origin (0, 0) and the same size.
  EXPECT_EQ(pages->view()->frame(), Rect(0, 0, 300, 200));
}

TEST_F(StoryboardTest, UnwindSeguesFindTheDestinationBackAlongTheWayCame) {
  // An unwind segue has no factory, because its destination already exists; the action name is
  // what finds it.
  Storyboard::registerSegue<Detail>("UndwindToInventorySegue",
                                    {SegueKind::unwind, nullptr, nullptr, "unwindToInventory"});
  auto inventory = std::make_shared<Inventory>("Inventory", log);
  auto nav = std::make_shared<NavigationController>(inventory);
  show(nav);
  // A screen between source and target makes the search go past a controller that does not take
  // the action, and the unwind must remove two screens.
  nav->pushViewController(make("Middle"), false);
  auto detail = std::make_shared<Detail>("Detail", log);
  nav->pushViewController(detail, false);
  log.clear();
  detail->performSegue("UndwindToInventorySegue");
  EXPECT_EQ(log.at(0), "Detail.prepare UndwindToInventorySegue");
  // The target receives the action straight after prepare, before the transition records anything.
  EXPECT_EQ(log.at(1), "Inventory.unwindToInventory from Detail");
  EXPECT_EQ(nav->topViewController(), inventory);

  // From a presented screen: the presentation is dismissed.
  auto presentedDetail = std::make_shared<Detail>("Presented", log);
  // The detail is the root of its own navigation controller, so the search has to leave that stack
  // and continue with the presenting side.
  inventory->present(std::make_shared<NavigationController>(presentedDetail), false);
  presentedDetail->performSegue("UndwindToInventorySegue");
  EXPECT_EQ(inventory->presentedViewController(), nullptr);
}

TEST_F(StoryboardTest, UnwindSeguesSearchTheScreensInsideAContainer) {
  Storyboard::registerSegue<Detail>("UndwindToInventorySegue",
                                    {SegueKind::unwind, nullptr, nullptr, "unwindToInventory"});
  auto container = make("Container");
  auto inventory = std::make_shared<Inventory>("Inventory", log);
  // The inventory is a child of the container and not itself on the navigation stack, so looking
  // only at the stack's own entries would miss it.
  container->addChildViewController(inventory);
  auto nav = std::make_shared<NavigationController>(container);
  show(nav);
  auto detail = std::make_shared<Detail>("Detail", log);
  nav->pushViewController(detail, false);
  log.clear();
  detail->performSegue("UndwindToInventorySegue");
  // Searched for anywhere in the log, so the check does not depend on which other entries come
  // before it.
  EXPECT_NE(std::find(log.begin(), log.end(), "Inventory.unwindToInventory from Detail"), log.end());
  // The stack goes back to the container, the entry that holds the target.
  EXPECT_EQ(nav->topViewController(), container);
}

TEST_F(StoryboardTest, CustomSeguesRunTheirOwnPerform) {
  // Static because a member function of a local class cannot use the enclosing function's
  // automatic variables. It keeps its value between runs in one process, hence the reset below.
  static int performed;
  performed = 0;
  struct SlideSegue : StoryboardSegue {
    using StoryboardSegue::StoryboardSegue;
    void perform() override {
      ++performed;
      // The segue does the whole transition itself; source() must be inside a navigation
      // controller for this push.
      source()->navigationController()->pushViewController(destination(), false);
    }
  };
  Storyboard::SegueDefinition definition{SegueKind::custom, [&] { return make("Detail"); }};
  // Supplies the segue object, so performing the segue reaches SlideSegue::perform() with the
  // source and the freshly made destination.
  definition.makeSegue = [](const std::string& id, std::shared_ptr<ViewController> source,
                            std::shared_ptr<ViewController> destination) {
    return std::make_shared<SlideSegue>(id, std::move(source), std::move(destination));
  };
  Storyboard::registerSegue<Inventory>("AppInventoryDetailPushSegue", definition);
  auto inventory = std::make_shared<Inventory>("Inventory", log);
  auto nav = std::make_shared<NavigationController>(inventory);
  show(nav);
  inventory->performSegue("AppInventoryDetailPushSegue");
  EXPECT_EQ(performed, 1);
  // Two controllers, the inventory and one detail, show that the push happened once and that no
  // built-in transition was added to it.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

}  // namespace
}  // namespace platform::ui
