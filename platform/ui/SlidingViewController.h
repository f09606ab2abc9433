// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

/// A container whose top view slides to the right to reveal a drawer (the under-left controller)
/// beneath it. The drawer's view is in the tree, and hears appearance callbacks, only while the
/// top view is anchored to the right. Sliding applies at once; completions run on the main run
/// loop. The pan gesture (the screens add it to their views) drags the top view and, when the
/// finger lifts, anchors it when it is past half the reveal amount and resets it otherwise.
class SlidingViewController : public ViewController {
 public:
  enum class TopViewPosition { centered, anchoredRight };
  /// The drawer as wide as the reveal amount, or as the whole container (under the top view).
  enum class UnderLeftWidthLayout { fixedRevealAmount, fullWidth };
  using Completion = std::function<void()>;
  /// Posted (object: the container) when the drawer starts to close.
  static constexpr const char* underLeftWillDisappearNotification = "SlidingViewUnderLeftWillDisappearNotification";

  SlidingViewController();

  const std::shared_ptr<ViewController>& topViewController() const { return top_; }
  /// Replaces the top controller where the top view stands now.
  void setTopViewController(std::shared_ptr<ViewController> controller);
  const std::shared_ptr<ViewController>& underLeftViewController() const { return underLeft_; }
  void setUnderLeftViewController(std::shared_ptr<ViewController> controller);

  double anchorRightRevealAmount() const { return revealAmount_; }
  void setAnchorRightRevealAmount(double amount);
  UnderLeftWidthLayout underLeftWidthLayout() const { return widthLayout_; }
  void setUnderLeftWidthLayout(UnderLeftWidthLayout layout);

  void anchorTopViewToRight(bool animated, Completion completion = {});
  /// Slides the top view back over the drawer.
  void resetTopView(bool animated, Completion completion = {});
  TopViewPosition currentTopViewPosition() const { return position_; }
  bool isMenuShowing() const { return position_ == TopViewPosition::anchoredRight; }
  const std::shared_ptr<GestureRecognizer>& panGesture() const { return pan_; }

  std::optional<StatusBarStyle> statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(std::optional<StatusBarStyle> style);
  StatusBarStyle preferredStatusBarStyle() const override;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  void place();
  void slide(TopViewPosition position, bool animated, Completion completion);
  void dragged(GestureRecognizer& gesture);

  std::shared_ptr<ViewController> top_;
  std::shared_ptr<ViewController> underLeft_;
  double revealAmount_ = 276;
  UnderLeftWidthLayout widthLayout_ = UnderLeftWidthLayout::fixedRevealAmount;
  TopViewPosition position_ = TopViewPosition::centered;
  // The top view's distance from the left edge while a pan drags it.
  std::optional<double> dragOffset_;
  double dragStart_ = 0;
  std::optional<StatusBarStyle> statusBarStyle_;
  std::shared_ptr<GestureRecognizer> pan_;
};

}  // namespace platform::ui
