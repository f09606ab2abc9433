// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Device.h"

namespace platform::ui {

// Keeps a stack of view controllers and shows the last one's view in a container, with a
// navigation bar fed from the whole stack. Pushes, pops and setViewControllers build a new stack
// and pass it to transition, which updates the children, sends the appearance calls and has
// showTop swap the views. The bar's back button and the edge pan both end in popViewController.
// Once the controller is constructed, stack changes need it to be owned by a shared_ptr, because
// transition calls shared_from_this().
NavigationController::NavigationController()
    : bar_(std::make_shared<NavigationBar>()),
      popGesture_(
          std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::screenEdgePan, [](GestureRecognizer& gesture) {
            // Acting on began alone makes one pan pop at most one controller.
            if (gesture.state() != GestureRecognizer::State::began) return;
            auto view = gesture.view();
            // The controller is looked up through the gesture's view, as shared_from_this() cannot
            // be used while the constructor runs.
            auto nav = view ? std::dynamic_pointer_cast<NavigationController>(view->viewController()) : nullptr;
            if (nav && nav->viewControllers().size() > 1) nav->popViewController(true);
          })) {}

NavigationController::NavigationController(const std::shared_ptr<ViewController>& root) : NavigationController() {
  if (root) {
    // The root cannot go through transition here, since that calls shared_from_this().
    adoptInConstructor(root);
    stack_.push_back(root);
  }
}

NavigationController::NavigationController(std::shared_ptr<NavigationBar> bar,
                                           const std::shared_ptr<ViewController>& root)
    : NavigationController(root) {
  if (bar) bar_ = std::move(bar);
}

void NavigationController::loadView() {
  auto container = std::make_shared<View>(Screen::main().bounds);
  // Must come before showTop, which does nothing until a view is set.
  setView(container);
  bar_->setFrame(Rect(0, 0, container->bounds().width(), 44));
  container->addSubview(bar_);
  container->addGestureRecognizer(popGesture_);
  // The controller owns the bar, so a strong capture in the bar's action would form a cycle and
  // keep both alive.
  bar_->setBackAction([weak = std::weak_ptr<ViewController>(shared_from_this())] {
    if (auto nav = std::static_pointer_cast<NavigationController>(weak.lock())) nav->popViewController(true);
  });
  showTop();
}

void NavigationController::viewDidLayoutSubviews() {
  auto container = viewIfLoaded();
  if (!container) return;
  // Only the width follows the container; the bar keeps the height it has.
  bar_->setFrame(Rect(0, 0, container->bounds().width(), bar_->frame().height()));
  if (auto top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(container->bounds());
}

void NavigationController::showTop() {
  auto container = viewIfLoaded();
  if (!container) return;
  auto top = topViewController();
  // Walks the children, not stack_: transition calls this when the removed controllers have left
  // the stack but are still children, and their views must come out.
  for (const auto& vc : childViewControllers()) {
    if (vc != top && vc->isViewLoaded() && vc->viewIfLoaded()->superview() == container) {
      vc->viewIfLoaded()->removeFromSuperview();
    }
  }
  if (top) {
    auto view = top->view();
    view->setFrame(container->bounds());
    if (view->superview() != container) container->addSubview(view);
  }
  refreshBar();
}

void NavigationController::refreshBar() {
  std::vector<std::shared_ptr<NavigationItem>> items;
  // Root first, so the bar finds the top item last and the back item just before it. Before the
  // view loads the bar gets no items; loadView catches up through showTop.
  for (const auto& vc : stack_) items.push_back(vc->navigationItem());
  bar_->setItems(std::move(items));
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
  if (auto top = topViewController()) return {top};
  return {};
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

void NavigationController::transition(Stack stack, bool animated) {
  auto self = shared_from_this();
  auto oldTop = topViewController();
  Stack removed;
  for (const auto& vc : stack_) {
    // Going from A, B, C to A, D removes B and C, adds D, and changes the top from C to D. This
    // must be worked out before stack_ is replaced.
    if (std::find(stack.begin(), stack.end(), vc) == stack.end()) removed.push_back(vc);
  }
  for (const auto& vc : stack) {
    if (vc->parentViewController() != self) addChildViewController(vc);
  }
  stack_ = std::move(stack);
  auto newTop = topViewController();
  const bool onScreen = appearance() == Appearance::appeared;
  const bool topChanges = oldTop != newTop;

  // Off screen, or with the same top, the stack and views change without appearance calls.
  if (onScreen && topChanges) {
    // Loads the new view before either controller is told of the change, so its loading work is
    // done by then.
    if (newTop) newTop->loadViewIfNeeded();
    if (oldTop) oldTop->beginAppearanceTransition(false, animated);
    if (newTop) newTop->beginAppearanceTransition(true, animated);
  }
  showTop();
  // The old top finishes disappearing after its view is swapped out but before it loses its
  // parent; the new top finishes appearing last of all.
  if (onScreen && topChanges && oldTop) oldTop->endAppearanceTransition();
  for (const auto& vc : removed) {
    vc->willMoveToParentViewController(nullptr);
    vc->removeFromParentViewController();
  }
  if (onScreen && topChanges && newTop) newTop->endAppearanceTransition();
}

void NavigationController::setViewControllers(Stack controllers, bool animated) {
  controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
  // Kept to tell newcomers from controllers that were already on the stack; only newcomers get
  // didMoveToParentViewController.
  Stack old = stack_;
  transition(controllers, animated);
  auto self = shared_from_this();
  for (const auto& vc : stack_) {
    if (std::find(old.begin(), old.end(), vc) == old.end()) vc->didMoveToParentViewController(self);
  }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  // Pushing null or a controller already on the stack does nothing.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  Stack stack = stack_;
  stack.push_back(controller);
  transition(std::move(stack), animated);
  controller->didMoveToParentViewController(shared_from_this());
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root stays: a stack of one or none returns nullptr.
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  Stack stack(stack_.begin(), stack_.end() - 1);
  transition(std::move(stack), animated);
  return popped;
}

NavigationController::Stack NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) return {};
  // A copy: the pop replaces the stack that holds the root.
  const auto root = stack_.front();
  return popToViewController(root, animated);
}

NavigationController::Stack NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                      bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  if (it == stack_.end()) return {};
  // Copied first, because transition replaces stack_ and invalidates the iterator. From A, B, C,
  // popping to A returns B, C; popping to the current top returns nothing and starts no
  // transition.
  Stack popped(it + 1, stack_.end());
  if (popped.empty()) return {};
  transition(Stack(stack_.begin(), it + 1), animated);
  return popped;
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
  auto top = topViewController();
  // The top controller decides; an empty stack falls back to the base class.
  return top ? top->preferredStatusBarStyle() : ViewController::preferredStatusBarStyle();
}

unsigned NavigationController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

}  // namespace platform::ui
