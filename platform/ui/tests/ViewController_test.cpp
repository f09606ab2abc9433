// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/NavigationController.h"

namespace platform::ui {
namespace {

using testing::RecordingController;
using testing::UiTest;

// Checks which callbacks view controllers receive, and in what order, as they are shown, pushed,
// presented, contained and dismissed. The controllers of a test write to the fixture's single log,
// so entries from several controllers interleave in one sequence that can be compared whole.
// take() hands over that sequence and empties it; tests call it once after setup to drop the
// noise, act, and then compare what the next call returns. Completions are posted to the main run
// loop, so they show up only once the loop is drained.
class ViewControllerTest : public UiTest {
 protected:
  std::shared_ptr<RecordingController> make(const std::string& name) {
    return std::make_shared<RecordingController>(name, log);
  }
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

// Adds view loading and the layout pass to the log, which the plain recorder leaves out of the
// sequences expected elsewhere. loadView() must still forward to the base class, because the
// override only records the call and creates no view itself.
class LayoutRecorder : public RecordingController {
 public:
  using RecordingController::RecordingController;
  void loadView() override {
    record("loadView");
    ViewController::loadView();
  }
  void viewWillLayoutSubviews() override { record("viewWillLayoutSubviews"); }
  void viewDidLayoutSubviews() override { record("viewDidLayoutSubviews"); }
};

TEST_F(ViewControllerTest, ViewLoadsLazilyOnceAndAppearsWithALayoutPass) {
  auto vc = std::make_shared<LayoutRecorder>("A", log);
  EXPECT_FALSE(vc->isViewLoaded());
  // The first view() call triggers loading; the second must return the same object.
  auto view = vc->view();
  EXPECT_EQ(vc->view(), view);
  EXPECT_EQ(view->viewController(), vc);
  show(vc);
  // view() was called twice before show(), yet there is a single loadView and viewDidLoad. The
  // layout pass falls between viewWillAppear and viewDidAppear.
  EXPECT_EQ(take(),
            (std::vector<std::string>{"A.loadView", "A.viewDidLoad", "A.viewWillAppear", "A.viewWillLayoutSubviews",
                                      "A.viewDidLayoutSubviews", "A.viewDidAppear"}));
  EXPECT_EQ(vc->appearance(), ViewController::Appearance::appeared);
}

TEST_F(ViewControllerTest, PushAndPopRunTheAppearanceCallbacksInThePlatformsOrder) {
  auto a = make("A");
  auto b = make("B");
  auto nav = std::make_shared<NavigationController>(a);
  EXPECT_EQ(a->navigationController(), nav);  // linked before the navigation controller is used
  show(nav);
  take();

  nav->pushViewController(b, true);
  // B loads before A hears that it is leaving. Both "will" callbacks come before either "did", the
  // outgoing controller goes first in each pair, and the parent link is announced last.
  EXPECT_EQ(take(), (std::vector<std::string>{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                              "A.viewDidDisappear", "B.viewDidAppear", "B.didMoveToParent"}));
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(b->parentViewController(), nav);

  EXPECT_EQ(nav->popViewController(true), b);
  // Unlike in the push, the parent change is announced before the last appearance callback: B is
  // told it has no parent before A.viewDidAppear.
  EXPECT_EQ(take(), (std::vector<std::string>{"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear",
                                              "B.didMoveToNoParent", "A.viewDidAppear"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
  EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
  // A refused pop must leave no trace in the log, not even a "will" callback without its "did".
  EXPECT_TRUE(take().empty());
}

TEST_F(ViewControllerTest, StackChangesOffScreenWaitForTheNavigationControllerToAppear) {
  auto a = make("A");
  auto b = make("B");
  auto c = make("C");
  auto nav = std::make_shared<NavigationController>(a);
  // The navigation controller is not on screen yet, so replacing the stack changes which
  // controller is on top without starting any appearance.
  nav->setViewControllers({a, b, c});
  EXPECT_EQ(c->appearance(), ViewController::Appearance::disappeared);
  // Only the top controller's view is needed, so a covered one stays unloaded until it is
  // uncovered.
  EXPECT_FALSE(b->isViewLoaded());
  take();
  show(nav);
  EXPECT_EQ(take(), (std::vector<std::string>{"C.viewDidLoad", "C.viewWillAppear", "C.viewDidAppear"}));

  auto popped = nav->popToRootViewController(false);
  // The removed controllers come back in stack order, bottom first: {a, b, c} cut down to {a}
  // gives {b, c}.
  EXPECT_EQ(popped, (NavigationController::Stack{b, c}));
  // A was the root but never on screen, so its view loads only now. B was never shown either, so
  // it hears only that it lost its parent, while C also gets the disappearance pair.
  EXPECT_EQ(take(),
            (std::vector<std::string>{"A.viewDidLoad", "C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear",
                                      "B.didMoveToNoParent", "C.didMoveToNoParent", "A.viewDidAppear"}));
}

TEST_F(ViewControllerTest, NavigationBarShowsTitleBackButtonAndItems) {
  auto a = make("Apps");
  auto b = make("Details");
  auto nav = std::make_shared<NavigationController>(a);
  show(nav);
  auto bar = nav->navigationBar();
  // With a single controller on the stack there is nothing to go back to, so no title is set.
  EXPECT_FALSE(bar->backButtonTitle());
  nav->pushViewController(b, false);
  EXPECT_EQ(bar->shownTitle(), "Details");
  EXPECT_EQ(bar->backButtonTitle(), "Apps");
  // The back button shown above b is described by the item of a, the controller it leads to. The
  // custom item replaces a's title, and the bar picks up the change without another push.
  a->navigationItem()->setBackBarButtonItem(
      std::make_shared<BarButtonItem>("Back", BarButtonItem::Style::plain, nullptr));
  EXPECT_EQ(bar->backButtonTitle(), "Back");
  int refreshes = 0;
  b->navigationItem()->setRightBarButtonItems(
      {std::make_shared<BarButtonItem>("Refresh", BarButtonItem::Style::plain, [&] { ++refreshes; }),
       std::make_shared<BarButtonItem>("Edit", BarButtonItem::Style::plain, nullptr)});
  // Right items are laid out from the edge inwards: the first in the list, Refresh, ends up
  // rightmost, so the text reads Edit before Refresh.
  EXPECT_EQ(bar->screenText(), "< \"Back\" \"Details\" [\"Edit\"] [\"Refresh\"]");
  EXPECT_TRUE(bar->tapTitle("Refresh"));
  EXPECT_EQ(refreshes, 1);
  // The back button is found by its shown title, now "Back", and tapping it pops b.
  EXPECT_TRUE(bar->tapTitle("Back"));
  EXPECT_EQ(nav->topViewController(), a);
}

TEST_F(ViewControllerTest, InteractivePopAsksTheGestureDelegate) {
  // Starts closed, so the first attempt is refused; the test opens it later through the pointer it
  // keeps.
  struct Gate : GestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return open; }
    bool open = false;
  };
  auto a = make("A");
  auto nav = std::make_shared<NavigationController>(a);
  show(nav);
  nav->pushViewController(make("B"), false);
  auto gate = std::make_shared<Gate>();
  nav->interactivePopGestureRecognizer()->setDelegate(gate);
  // A refusal must leave the stack untouched, hence the size check that follows.
  EXPECT_FALSE(nav->interactivePopGestureRecognizer()->recognize(GestureRecognizer::State::began));
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  gate->open = true;
  // The same call with the gate open pops B before recognize() returns.
  EXPECT_TRUE(nav->interactivePopGestureRecognizer()->recognize(GestureRecognizer::State::began));
  EXPECT_EQ(nav->topViewController(), a);
}

TEST_F(ViewControllerTest, PresentAndDismissRunCallbacksAndCompletionsOnTheMainLoop) {
  auto root = make("Root");
  auto nav = std::make_shared<NavigationController>(root);
  show(nav);
  auto sheet = make("Sheet");
  auto cover = make("Cover");
  cover->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  take();

  bool presented = false;
  root->present(sheet, true, [&] { presented = true; });  // from a child: the navigation controller presents
  // No Root entries: the sheet's default style leaves the controller underneath on screen.
  EXPECT_EQ(take(), (std::vector<std::string>{"Sheet.viewDidLoad", "Sheet.viewWillAppear", "Sheet.viewDidAppear"}));
  // The completion is queued, not called inside present(), so the flag is still false here
  // although the callbacks have already run.
  EXPECT_FALSE(presented);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(presented);
  // Root asked, but the presentation belongs to its container. Root still reports the sheet,
  // because the lookup goes on to the navigation controller.
  EXPECT_EQ(sheet->presentingViewController(), nav);
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(nav->visibleViewController(), sheet);

  sheet->present(cover, false);  // full screen: the sheet underneath disappears
  // The arriving controller goes first in each pair here, the opposite of a push, where the
  // outgoing one does.
  EXPECT_EQ(take(), (std::vector<std::string>{"Cover.viewDidLoad", "Cover.viewWillAppear", "Sheet.viewWillDisappear",
                                              "Cover.viewDidAppear", "Sheet.viewDidDisappear"}));

  bool dismissed = false;
  nav->dismiss(true, [&] { dismissed = true; });  // dismisses the sheet and what it presents
  // The sheet had already disappeared under the cover and leaves in the same dismissal, so it gets
  // no callbacks and does not flash back in between. Root was never hidden, so it logs nothing
  // either.
  EXPECT_EQ(take(), (std::vector<std::string>{"Cover.viewWillDisappear", "Cover.viewDidDisappear"}));
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(cover->presentingViewController(), nullptr);
  EXPECT_EQ(sheet->appearance(), ViewController::Appearance::disappeared);
}

TEST_F(ViewControllerTest, FullScreenDismissalBringsThePresenterBackAndSelfDismissWorks) {
  auto root = make("Root");
  show(root);
  auto cover = make("Cover");
  cover->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  root->present(cover, false);
  take();
  bool done = false;
  // The cover presents nothing itself, so the call dismisses the cover rather than something above
  // it.
  cover->dismiss(false, [&] { done = true; });
  // On the way back the leaving controller goes first in each pair, the reverse of the
  // presentation order.
  EXPECT_EQ(take(), (std::vector<std::string>{"Cover.viewWillDisappear", "Root.viewWillAppear",
                                              "Cover.viewDidDisappear", "Root.viewDidAppear"}));
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(done);
}

TEST_F(ViewControllerTest, DismissingNestedFullScreenPresentationsBringsTheRootBack) {
  auto root = make("Root");
  show(root);
  auto first = make("First");
  auto second = make("Second");
  first->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  second->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  root->present(first, false);
  first->present(second, false);
  take();
  // Dismissing from the bottom removes the whole chain, First and Second together.
  root->dismiss(false);
  // First was hidden behind Second and stays hidden, so the log shows only the visible Second
  // leaving and Root returning.
  EXPECT_EQ(take(), (std::vector<std::string>{"Second.viewWillDisappear", "Root.viewWillAppear",
                                              "Second.viewDidDisappear", "Root.viewDidAppear"}));
  EXPECT_EQ(root->appearance(), ViewController::Appearance::appeared);
  EXPECT_EQ(first->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, PresentingTwiceIsRefusedAndDismissingNothingStillCompletes) {
  auto root = make("Root");
  show(root);
  root->present(make("First"), false);
  auto second = make("Second");
  bool secondPresented = false;
  // Root already presents First, so this request is dropped: its completion never runs, even after
  // the loop is drained, and no link to Root is made.
  root->present(second, false, [&] { secondPresented = true; });
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(secondPresented);
  EXPECT_EQ(second->presentingViewController(), nullptr);

  auto loose = make("Loose");
  bool completed = false;
  // This controller neither presents nor is presented, yet the completion still runs, so a caller
  // can wait for it without checking first.
  loose->dismiss(true, [&] { completed = true; });
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(completed);
}

TEST_F(ViewControllerTest, PopoversAdaptToCompactWidthsUnlessTheDelegateKeepsThem) {
  // Answering none means "do not adapt", which keeps the popover style at compact widths.
  struct Keep : PopoverPresentationControllerDelegate {
    ModalPresentationStyle adaptivePresentationStyle(PopoverPresentationController&, const TraitCollection&) override {
      return ModalPresentationStyle::none;
    }
  };
  auto root = make("Root");
  auto window = show(root);
  auto popover = make("Popover");
  // The popover controller exists only once the style is popover, so the style must be set before
  // the source view, source rect or delegate.
  EXPECT_EQ(popover->popoverPresentationController(), nullptr);
  popover->setModalPresentationStyle(ModalPresentationStyle::popover);
  popover->setPreferredContentSize({150, 88});
  auto anchor = std::make_shared<View>(Rect(10, 10, 20, 20));
  root->view()->addSubview(anchor);
  popover->popoverPresentationController()->setSourceView(anchor);
  popover->popoverPresentationController()->setSourceRect(anchor->bounds());
  // At the window's compact width, and with no delegate to object, the popover turns into a
  // full-screen presentation.
  EXPECT_EQ(popover->effectivePresentationStyle(), ModalPresentationStyle::fullScreen);
  auto keep = std::make_shared<Keep>();
  popover->popoverPresentationController()->setDelegate(keep);
  EXPECT_EQ(popover->effectivePresentationStyle(), ModalPresentationStyle::popover);
  take();
  root->present(popover, true);
  // The preferred content size becomes the size of the presented view, which a full-screen
  // presentation would not keep.
  EXPECT_EQ(popover->view()->frame().size, (Size{150, 88}));
  EXPECT_EQ(take(),
            (std::vector<std::string>{"Popover.viewDidLoad", "Popover.viewWillAppear", "Popover.viewDidAppear"}));

  // A trait change on the window travels through the root to the controller it presents, the
  // presenter first.
  window->setTraitCollection(TraitCollection::pad());
  EXPECT_EQ(take(), (std::vector<std::string>{"Root.traitCollectionDidChange", "Popover.traitCollectionDidChange"}));
  EXPECT_EQ(popover->traitCollection().horizontalSizeClass, UserInterfaceSizeClass::regular);
}

TEST_F(ViewControllerTest, ChildContainmentAndAppearanceForwarding) {
  auto parent = make("Parent");
  auto child = make("Child");
  // Containment takes three steps in this order: link the controllers, add the view, then tell the
  // child that the move is finished.
  parent->addChildViewController(child);
  parent->view()->addSubview(child->view());
  child->didMoveToParentViewController(parent);
  take();
  show(parent);
  // Parent and child alternate: the parent's callback comes before the child's at each stage, and
  // the child's "will" still comes before the parent's "did".
  EXPECT_EQ(take(), (std::vector<std::string>{"Parent.viewWillAppear", "Child.viewWillAppear", "Parent.viewDidAppear",
                                              "Child.viewDidAppear"}));
  child->removeFromParentViewController();
  // Unlinking announces just the parent change; the call itself sends no disappearance callbacks.
  EXPECT_EQ(take(), (std::vector<std::string>{"Child.didMoveToNoParent"}));
  EXPECT_TRUE(parent->childViewControllers().empty());
}

TEST_F(ViewControllerTest, ReplacingTheRootOfAVisibleWindowSwapsAppearance) {
  auto window = show(make("Old"));
  take();
  auto next = make("New");
  window->setRootViewController(next);
  // The new view loads only after Old.viewWillDisappear, whereas a push loads the incoming view
  // first.
  EXPECT_EQ(take(), (std::vector<std::string>{"Old.viewWillDisappear", "New.viewDidLoad", "New.viewWillAppear",
                                              "Old.viewDidDisappear", "New.viewDidAppear"}));
  // One subview means that the old root's view was taken out, not just covered.
  EXPECT_EQ(window->subviews().size(), 1u);
  EXPECT_EQ(next->view()->frame(), window->bounds());
}

TEST_F(ViewControllerTest, APresentedControllerKnowsItIsBeingPresentedWhileItAppears) {
  // Logs the flag's value from inside viewWillAppear, replacing the usual entry, because the flag
  // has to be read while present() is still running.
  struct Probe : RecordingController {
    using RecordingController::RecordingController;
    void viewWillAppear(bool) override { record(isBeingPresented() ? "presented" : "not presented"); }
  };
  auto root = make("Root");
  show(root);
  auto probe = std::make_shared<Probe>("Probe", log);
  root->present(probe, true);
  EXPECT_NE(std::find(log.begin(), log.end(), "Probe.presented"), log.end());
  // The flag is already cleared when present() returns, without draining the run loop.
  EXPECT_FALSE(probe->isBeingPresented());
}

TEST_F(ViewControllerTest, TitleAndEnvironmentDefaults) {
  auto vc = make("Screen");
  vc->setTitle("Apps");
  EXPECT_EQ(vc->navigationItem()->title(), "Apps");
  EXPECT_EQ(vc->supportedInterfaceOrientations(), InterfaceOrientationMask::allButUpsideDown);
  // The controller already exists and is in no window, yet its answers change with the device:
  // they are worked out at each query, not fixed at construction.
  DeviceInfo::setCurrentForTesting(DeviceInfo::tablet());
  EXPECT_EQ(vc->traitCollection().userInterfaceIdiom, UserInterfaceIdiom::pad);
  EXPECT_EQ(vc->supportedInterfaceOrientations(), InterfaceOrientationMask::all);
  vc->setOverrideUserInterfaceStyle(UserInterfaceStyle::dark);
  EXPECT_EQ(vc->traitCollection().userInterfaceStyle, UserInterfaceStyle::dark);
}

}  // namespace
}  // namespace platform::ui
