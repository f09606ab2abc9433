// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

// Runs a view controller's life: loading its view on demand, appearance callbacks, child
// containment, modal presentation and segues. Each appearance change is a begin call followed by
// an end call; both check the stored state and pass the change on to children. Presenting and
// dismissing work on the root of the containment tree, so a nested child and its container share
// one set of presentation links. Completions are posted to the main run loop, so they run after
// the call that took them has returned.
void postCompletion(ViewController::Completion completion) {
  if (completion) RunLoop::main().post(std::move(completion));
}

}  // namespace

// A delegate that keeps this default gets a full-screen popover in compact width, the same result
// as having no delegate. Returning none instead keeps the popover.
ModalPresentationStyle PopoverPresentationControllerDelegate::adaptivePresentationStyle(PopoverPresentationController&,
                                                                                        const TraitCollection&) {
  return ModalPresentationStyle::fullScreen;
}

const char* toString(ModalPresentationStyle style) {
  switch (style) {
    case ModalPresentationStyle::automatic:
      return "automatic";
    case ModalPresentationStyle::fullScreen:
      return "fullScreen";
    case ModalPresentationStyle::pageSheet:
      return "pageSheet";
    case ModalPresentationStyle::formSheet:
      return "formSheet";
    case ModalPresentationStyle::currentContext:
      return "currentContext";
    case ModalPresentationStyle::custom:
      return "custom";
    case ModalPresentationStyle::overFullScreen:
      return "overFullScreen";
    case ModalPresentationStyle::overCurrentContext:
      return "overCurrentContext";
    case ModalPresentationStyle::popover:
      return "popover";
    case ModalPresentationStyle::none:
      return "none";
  }
  // Reached only for a value outside the enumerators above.
  return "?";
}

ViewController::ViewController() = default;
// Children can outlive this controller through other shared pointers. The weak parent link expires
// by itself, but the raw pending pointer would dangle, so it is cleared here.
ViewController::~ViewController() {
  for (const auto& child : children_) {
    if (child->pendingParent_ == this) child->pendingParent_ = nullptr;
  }
}

// A parent set by adoptInConstructor() is first known only by raw pointer. The first call made
// once a shared pointer owns that parent turns it into the weak link; until then the result is
// null.
std::shared_ptr<ViewController> ViewController::parentViewController() const {
  if (auto parent = parent_.lock()) return parent;
  if (pendingParent_) {
    auto parent = pendingParent_->weak_from_this().lock();
    if (parent) {
      parent_ = parent;
      pendingParent_ = nullptr;
    }
    return parent;
  }
  return nullptr;
}

// Containment for use inside a constructor, where shared_from_this() would throw because no shared
// pointer owns the object yet. The raw pointer stands in until parentViewController() can resolve
// it.
void ViewController::adoptInConstructor(const std::shared_ptr<ViewController>& child) {
  if (!child) return;
  if (child->parentViewController()) child->removeFromParentViewController();
  children_.push_back(child);
  child->pendingParent_ = this;
}

std::shared_ptr<View> ViewController::view() {
  // The loading flag stops recursion: a loadView() that calls view() gets the current value,
  // possibly null, instead of starting a second load.
  if (!view_ && !loading_) {
    loading_ = true;
    auto self = shared_from_this();
    loadView();
    // Covers an override of loadView() that sets no view, so view() does not return null after
    // loading.
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds));
    Storyboard::performEmbedSegues(*this);
    // Cleared before viewDidLoad(), which runs last and can already use view() and the results of
    // the embed segues.
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // The old view's back link is cleared only if it still names this controller, since another
  // controller may have taken the view over.
  if (view_ && view_->viewController_.lock().get() == this) view_->viewController_.reset();
  view_ = std::move(view);
  if (view_) view_->viewController_ = weak_from_this();
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::main().bounds)); }

// Repeating the current direction does nothing, for children too. Reversing midway is allowed:
// begin(true), begin(false), end gives viewWillAppear, viewWillDisappear, viewDidDisappear,
// because the end call completes the latest direction.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  auto self = shared_from_this();
  if (isAppearing) {
    if (appearance_ == Appearance::appeared || appearance_ == Appearance::appearing) return;
    loadViewIfNeeded();
    appearance_ = Appearance::appearing;
    lastAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::disappeared || appearance_ == Appearance::disappearing) return;
    appearance_ = Appearance::disappearing;
    lastAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (const auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto self = shared_from_this();
  if (appearance_ == Appearance::appearing) {
    // Forces a layout pass even if nothing was marked, so frames are settled before
    // viewDidAppear(). The view exists because the appearing branch of the begin call loaded it.
    view_->setNeedsLayout();
    view_->layoutIfNeeded();
    appearance_ = Appearance::appeared;
    viewDidAppear(lastAnimated_);
  } else if (appearance_ == Appearance::disappearing) {
    appearance_ = Appearance::disappeared;
    viewDidDisappear(lastAnimated_);
  } else {
    return;
  }
  // Goes to all children, not just those shown, so one whose view left the tree midway still
  // finishes; children not in transition return at once. The copy lets callbacks add or remove
  // children during the loop.
  for (const auto& child : std::vector(children_)) child->endAppearanceTransition();
}

// Children whose loaded view lies inside this controller's view. It reads the fields directly, so
// asking does not load a view.
std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
  std::vector<std::shared_ptr<ViewController>> shown;
  for (const auto& child : children_) {
    if (view_ && child->view_ && child->view_->isDescendantOfView(*view_)) shown.push_back(child);
  }
  return shown;
}

void ViewController::setTitle(std::optional<std::string> title) {
  title_ = title;
  navigationItem()->setTitle(std::move(title));
}

void ViewController::setEditing(bool editing, bool animated) {
  (void)animated;
  editing_ = editing;
  // Without a button there is nothing to update; editButtonItem() picks its title from the editing
  // flag when it creates one.
  if (!editButtonItem_) return;
  editButtonItem_->setTitle(editing ? "Done" : "Edit");
  editButtonItem_->setStyle(editing ? BarButtonItem::Style::done : BarButtonItem::Style::plain);
}

const std::shared_ptr<BarButtonItem>& ViewController::editButtonItem() {
  if (!editButtonItem_) {
    // The controller owns the button and the button's action refers back to the controller, so a
    // strong capture would form a cycle and neither would be freed.
    editButtonItem_ = std::make_shared<BarButtonItem>(editing_ ? "Done" : "Edit", BarButtonItem::Style::plain,
                                                      [weak = weak_from_this()] {
                                                        if (auto self = weak.lock())
                                                          self->setEditing(!self->isEditing(), true);
                                                      });
  }
  return editButtonItem_;
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>();
  return navigationItem_;
}

// Adding an existing child again is a no-op, so it is not listed twice. A child of another parent
// leaves that one first, and willMoveToParentViewController() runs before the links change.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this || child->parentViewController().get() == this) return;
  if (child->parentViewController()) child->removeFromParentViewController();
  auto self = shared_from_this();
  child->willMoveToParentViewController(self);
  children_.push_back(child);
  child->parent_ = self;
}

void ViewController::removeFromParentViewController() {
  auto parent = parentViewController();
  if (!parent) return;
  // Keeps this object alive: the parent's list may hold the last strong reference, and the lines
  // after the erase still use members.
  auto self = shared_from_this();
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  parent_.reset();
  pendingParent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

// The search starts at the parent, so a navigation controller does not report itself.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  auto parent = parentViewController();
  return parent ? parent->ancestor<NavigationController>() : nullptr;
}

// Climbs until a controller has no parent; one without a parent is its own root.
std::shared_ptr<ViewController> ViewController::rootOfContainment() const {
  auto vc = std::const_pointer_cast<ViewController>(shared_from_this());
  while (auto parent = vc->parentViewController()) vc = parent;
  return vc;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  return rootOfContainment()->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  return rootOfContainment()->presenting_.lock();
}

// Resolves the requested style to the one used. A popover stays a popover in non-compact width; in
// compact width it becomes fullScreen, or what the delegate answers, with none meaning popover.
ModalPresentationStyle ViewController::effectivePresentationStyle() const {
  switch (modalStyle_) {
    case ModalPresentationStyle::automatic:
      return ModalPresentationStyle::pageSheet;
    case ModalPresentationStyle::popover: {
      TraitCollection traits = traitCollection();
      if (traits.horizontalSizeClass != UserInterfaceSizeClass::compact) return modalStyle_;
      ModalPresentationStyle adapted = ModalPresentationStyle::fullScreen;
      if (popover_) {
        if (auto delegate = popover_->delegate()) adapted = delegate->adaptivePresentationStyle(*popover_, traits);
      }
      return adapted == ModalPresentationStyle::none ? modalStyle_ : adapted;
    }
    default:
      return modalStyle_;
  }
}

// Only these styles send the presenter disappearance callbacks; under a pageSheet, for example, it
// stays appeared.
bool ViewController::presenterDisappears() const {
  auto style = effectivePresentationStyle();
  return style == ModalPresentationStyle::fullScreen || style == ModalPresentationStyle::currentContext;
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController() {
  if (modalStyle_ != ModalPresentationStyle::popover) return nullptr;
  if (!popover_) popover_ = std::make_shared<PopoverPresentationController>();
  return popover_;
}

// The presented view becomes a direct subview of the window, beside the presenter's view and not
// inside it; dismiss() relies on that to find and remove it.
void ViewController::placePresentedView(const std::shared_ptr<ViewController>& presented) {
  auto window = view_ ? view_->window() : nullptr;
  if (!window) return;
  auto view = presented->view();
  Rect frame = window->bounds();
  if (presented->effectivePresentationStyle() == ModalPresentationStyle::popover) {
    Size size = presented->preferredContentSize();
    // Both dimensions must be positive: 320 by 400 is used as given, while 320 by 0 leaves the
    // full window size.
    if (size.width > 0 && size.height > 0) frame.size = size;
  }
  view->setFrame(frame);
  window->addSubview(view);
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated, Completion completion) {
  if (!controller) return;
  auto presenter = rootOfContainment();
  if (presenter->presented_) {
    Log::error("ui", "present: the controller is already presenting another one; nothing presented");
    return;
  }
  if (controller->parentViewController() || controller->presenting_.lock()) {
    Log::error("ui", "present: the controller is already shown elsewhere; nothing presented");
    return;
  }
  presenter->presented_ = controller;
  // Set before placement because a controller not yet in a window takes its traits from its
  // presenter, and those decide how a popover adapts.
  controller->presenting_ = presenter;
  controller->beingPresented_ = true;
  controller->loadViewIfNeeded();
  presenter->placePresentedView(controller);
  if (presenter->appearance_ == Appearance::appeared) {
    // Read once, so the presenter's begin and end calls stay paired even if a callback changes the
    // style or traits.
    bool covers = controller->presenterDisappears();
    controller->beginAppearanceTransition(true, animated);
    if (covers) presenter->beginAppearanceTransition(false, animated);
    controller->endAppearanceTransition();
    if (covers) presenter->endAppearanceTransition();
  }
  controller->beingPresented_ = false;
  postCompletion(std::move(completion));
}

void ViewController::dismiss(bool animated, Completion completion) {
  auto root = rootOfContainment();
  std::shared_ptr<ViewController> presenter;
  std::shared_ptr<ViewController> target;
  // What the root presents goes first; only without that does it dismiss itself. If A presents B
  // and B presents C, A closes B and C, while B or C closes just C.
  if (root->presented_) {
    presenter = root;
    target = root->presented_;
  } else if (auto presenting = root->presenting_.lock()) {
    presenter = presenting;
    target = root;
  }
  if (!target) {
    postCompletion(std::move(completion));
    return;
  }
  std::vector<std::shared_ptr<ViewController>> chain;  // the target and what it presents, bottom first
  // The strong references also keep these controllers alive while their links are reset below.
  for (auto vc = target; vc; vc = vc->presented_) chain.push_back(vc);

  // The presenter comes back when the target covered it and it is still in a window.
  auto presenterView = presenter->viewIfLoaded();
  // Decided before any callback or unlinking, because the style can depend on traits reached
  // through those links.
  bool presenterReturns = presenter->appearance_ == Appearance::disappeared && target->presenterDisappears() &&
                          presenterView && presenterView->window();
  // Topmost first, so C goes before B. A controller already covered by a full-screen one has
  // disappeared, so it gets no second round of callbacks.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->beingDismissed_ = true;
    (*it)->beginAppearanceTransition(false, animated);
  }
  if (presenterReturns) presenter->beginAppearanceTransition(true, animated);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->endAppearanceTransition();
  if (presenterReturns) presenter->endAppearanceTransition();

  for (const auto& vc : chain) {
    if (vc->view_ && dynamic_cast<Window*>(vc->view_->superview().get())) vc->view_->removeFromSuperview();
    vc->presented_.reset();
    vc->presenting_.reset();
    vc->beingDismissed_ = false;
  }
  // The presenter is not in the chain, so the loop above has not cleared its link.
  presenter->presented_.reset();
  postCompletion(std::move(completion));
}

void ViewController::show(const std::shared_ptr<ViewController>& controller, const std::any& sender) {
  (void)sender;
  // navigationController() skips the controller itself, hence the separate cast for a call made on
  // a navigation controller.
  if (auto nav = navigationController())
    nav->pushViewController(controller, true);
  else if (auto self = std::dynamic_pointer_cast<NavigationController>(shared_from_this()))
    self->pushViewController(controller, true);
  else
    present(controller, true);
}

// The nearest source wins: window, then parent, then presenter, with the screen as fallback. This
// controller's own style override is applied last.
TraitCollection ViewController::traitCollection() const {
  TraitCollection traits = Screen::main().traitCollection();
  if (auto window = view_ ? view_->window() : nullptr) {
    traits = window->traitCollection();
  } else if (auto parent = parentViewController()) {
    traits = parent->traitCollection();
  } else if (auto presenting = presenting_.lock()) {
    traits = presenting->traitCollection();
  }
  if (overrideStyle_ != UserInterfaceStyle::unspecified) traits.userInterfaceStyle = overrideStyle_;
  return traits;
}

unsigned ViewController::supportedInterfaceOrientations() const {
  return traitCollection().userInterfaceIdiom == UserInterfaceIdiom::pad ? InterfaceOrientationMask::all
                                                                         : InterfaceOrientationMask::allButUpsideDown;
}

void ViewController::notifyTraitChange(const std::optional<TraitCollection>& previous) {
  auto self = shared_from_this();
  // An unloaded controller skips its own callback but still passes the change to its children and
  // to what it presents.
  if (view_) traitCollectionDidChange(previous);
  for (const auto& child : std::vector(children_)) child->notifyTraitChange(previous);
  if (presented_) presented_->notifyTraitChange(previous);
}

void ViewController::performSegue(const std::string& identifier, const std::any& sender) {
  auto self = shared_from_this();
  Storyboard::performSegue(*this, identifier, sender);
}

void ViewController::triggerSegue(const std::string& identifier, const std::any& sender) {
  auto self = shared_from_this();
  // Asks shouldPerformSegue() first; calling performSegue() directly skips that question.
  if (shouldPerformSegue(identifier, sender)) performSegue(identifier, sender);
}

}  // namespace platform::ui
