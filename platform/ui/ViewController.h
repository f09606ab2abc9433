// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TraitCollection.h"
#include "platform/ui/View.h"

namespace platform::ui {

class NavigationController;
class Storyboard;
class StoryboardSegue;

enum class ModalPresentationStyle {
  automatic,
  fullScreen,
  pageSheet,
  formSheet,
  currentContext,
  custom,
  overFullScreen,
  overCurrentContext,
  popover,
  none
};
enum class StatusBarStyle { default_, lightContent, darkContent };

/// Interface orientations, combined with |.
namespace InterfaceOrientationMask {
inline constexpr unsigned portrait = 1 << 1, portraitUpsideDown = 1 << 2, landscapeRight = 1 << 3,
                          landscapeLeft = 1 << 4, landscape = landscapeLeft | landscapeRight,
                          all = portrait | portraitUpsideDown | landscape, allButUpsideDown = portrait | landscape;
}

/// Edges, combined with |.
namespace RectEdge {
inline constexpr unsigned none = 0, top = 1, left = 2, bottom = 4, right = 8, all = 15;
}

/// A screen: it owns a view tree, loaded on first use, and hears the platform's lifecycle.
///
/// Order of callbacks (each at most once per transition):
/// - `view()` on first use: `loadView()`, embed segues (their `prepare` runs before `viewDidLoad`),
///   then `viewDidLoad()`.
/// - appearing: `viewWillAppear(animated)`, layout (`viewWillLayoutSubviews`, `layoutSubviews`,
///   `viewDidLayoutSubviews`), `viewDidAppear(animated)`; disappearing: `viewWillDisappear`,
///   `viewDidDisappear`. Push: the old top's will-disappear, the new top's will-appear, the old
///   top's did-disappear, the new top's did-appear. Pop and dismissal mirror this.
/// - A container passes appearance on to the children whose views it shows.
///
/// Presentation goes through the root of the containment chain (`present` on a child presents from
/// its navigation controller, as on the platform); one controller presents at most one other. The
/// presented controller hears appearance callbacks when its presenter is on screen; full-screen
/// styles make the presenter disappear meanwhile. Completions of `present` and `dismiss` run on the
/// main run loop after the transition.
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  using Completion = std::function<void()>;
  enum class Appearance { disappeared, appearing, appeared, disappearing };

  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // View
  /// The root view, loading it on first use.
  std::shared_ptr<View> view();
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  void setView(std::shared_ptr<View> view);

  // Lifecycle hooks (the defaults do nothing; overrides need not call them)
  /// Builds the root view; the default is a plain view the size of the main screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void viewWillTransitionToSize(Size size) { (void)size; }
  virtual void traitCollectionDidChange(const std::optional<TraitCollection>& previous) { (void)previous; }
  virtual void didReceiveMemoryWarning() {}
  virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) { (void)parent; }
  virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) { (void)parent; }
  virtual void setEditing(bool editing, bool animated);
  bool isEditing() const { return editing_; }
  /// A bar button item that switches editing on and off, titled "Edit" or "Done" by the state.
  const std::shared_ptr<BarButtonItem>& editButtonItem();

  Appearance appearance() const { return appearance_; }
  /// Starts and ends an appearance transition: what containers call for the children they show.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();

  // Identity
  const std::optional<std::string>& title() const { return title_; }
  /// Also the navigation item's title.
  void setTitle(std::optional<std::string> title);
  const std::shared_ptr<NavigationItem>& navigationItem();
  /// The storyboard this controller was made from, if any.
  std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }

  // Containment
  std::shared_ptr<ViewController> parentViewController() const;
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  /// Adds `child` (calls its `willMoveToParentViewController(this)`); the caller adds its view and
  /// calls `didMoveToParentViewController`.
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  /// Removes this controller from its parent (calls `didMoveToParentViewController(nullptr)`).
  void removeFromParentViewController();
  /// The nearest navigation controller among this controller and its ancestors.
  std::shared_ptr<NavigationController> navigationController() const;
  /// The nearest ancestor of type T (this controller included).
  template <class T>
  std::shared_ptr<T> ancestor() const {
    for (auto vc = std::const_pointer_cast<ViewController>(shared_from_this()); vc; vc = vc->parentViewController()) {
      if (auto match = std::dynamic_pointer_cast<T>(vc)) return match;
    }
    return nullptr;
  }

  // Presentation
  void present(const std::shared_ptr<ViewController>& controller, bool animated, Completion completion = {});
  /// Dismisses what this controller (or its root) presented; called on a presented controller,
  /// dismisses that one. The completion always runs, also when nothing was presented.
  void dismiss(bool animated, Completion completion = {});
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  /// Pushes when inside a navigation controller, else presents.
  void show(const std::shared_ptr<ViewController>& controller, const std::any& sender = {});
  ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
  /// The style in effect: automatic is a page sheet, and a popover in a compact width becomes
  /// what its delegate adapts it to (a full-screen sheet without a delegate).
  ModalPresentationStyle effectivePresentationStyle() const;
  bool isModalInPresentation() const { return modalInPresentation_; }
  void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
  /// Present only while the style is popover.
  std::shared_ptr<PopoverPresentationController> popoverPresentationController();
  virtual Size preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(Size size) { preferredContentSize_ = size; }

  // Environment
  /// The window's traits, else the main screen's.
  virtual TraitCollection traitCollection() const;
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::default_; }
  void setNeedsStatusBarAppearanceUpdate() { ++statusBarUpdates_; }
  int statusBarAppearanceUpdateCount() const { return statusBarUpdates_; }
  virtual unsigned supportedInterfaceOrientations() const;
  virtual bool shouldAutorotate() const { return true; }
  virtual bool disablesAutomaticKeyboardDismissal() const { return false; }
  unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
  void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
  UserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { overrideStyle_ = style; }

  // Segues
  /// Performs the segue registered for this controller's class (see Storyboard.h). Unknown
  /// identifiers are logged and ignored.
  void performSegue(const std::string& identifier, const std::any& sender = {});
  /// A segue started by a control: asks `shouldPerformSegue` first.
  void triggerSegue(const std::string& identifier, const std::any& sender = {});
  virtual bool shouldPerformSegue(const std::string& identifier, const std::any& sender) {
    (void)identifier;
    (void)sender;
    return true;
  }
  virtual void prepare(StoryboardSegue& segue, const std::any& sender) {
    (void)segue;
    (void)sender;
  }
  /// Unwind targets answer yes for their unwind action and then receive it.
  virtual bool canPerformUnwindSegueAction(const std::string& action, ViewController& from, const std::any& sender) {
    (void)action;
    (void)from;
    (void)sender;
    return false;
  }
  virtual void unwind(const std::string& action, StoryboardSegue& segue) {
    (void)action;
    (void)segue;
  }

  /// Children that hear this controller's appearance: by default those whose views are in its view.
  virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;
  /// The top of this controller's containment chain (itself when it has no parent).
  std::shared_ptr<ViewController> rootOfContainment() const;

 private:
  friend class Storyboard;
  friend class StoryboardSegue;
  friend class Window;
  friend class NavigationController;
  void setStoryboard(std::shared_ptr<Storyboard> storyboard) { storyboard_ = std::move(storyboard); }
  /// Containers built with children in their constructor (no shared_from_this yet) link them here;
  /// the child finds its parent on first ask.
  void adoptInConstructor(const std::shared_ptr<ViewController>& child);
  bool presenterDisappears() const;
  void placePresentedView(const std::shared_ptr<ViewController>& presented);
  void notifyTraitChange(const std::optional<TraitCollection>& previous);

  std::shared_ptr<View> view_;
  Appearance appearance_ = Appearance::disappeared;
  bool lastAnimated_ = false;
  bool editing_ = false;
  std::shared_ptr<BarButtonItem> editButtonItem_;
  bool loading_ = false;
  std::optional<std::string> title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<Storyboard> storyboard_;
  mutable std::weak_ptr<ViewController> parent_;
  mutable ViewController* pendingParent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  ModalPresentationStyle modalStyle_ = ModalPresentationStyle::automatic;
  bool modalInPresentation_ = false;
  std::shared_ptr<PopoverPresentationController> popover_;
  Size preferredContentSize_;
  int statusBarUpdates_ = 0;
  unsigned edgesForExtendedLayout_ = RectEdge::all;
  UserInterfaceStyle overrideStyle_ = UserInterfaceStyle::unspecified;
};

/// Text for a presentation style ("pageSheet") in the screen text.
const char* toString(ModalPresentationStyle style);

}  // namespace platform::ui
