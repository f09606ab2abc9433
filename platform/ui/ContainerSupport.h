// SPDX-License-Identifier: Apache-2.0
#pragma once

// Shared by the page and sliding containers (not part of the public interface).

#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

namespace platform::ui::detail {

/// Replaces the child `old` of `parent` by `replacement` (either may be nullptr): containment
/// calls, and appearance callbacks when the parent is on screen. `placeViews` swaps the views.
inline void swapChild(ViewController& parent, const std::shared_ptr<ViewController>& old,
                      const std::shared_ptr<ViewController>& replacement, const std::function<void()>& placeViews,
                      bool animated) {
  auto self = parent.shared_from_this();
  const bool changes = old != replacement;
  const bool onScreen = changes && parent.appearance() == ViewController::Appearance::appeared;
  const bool adopted = replacement && replacement->parentViewController() != self;
  if (adopted) parent.addChildViewController(replacement);
  if (onScreen) {
    if (replacement) replacement->loadViewIfNeeded();
    if (old) old->beginAppearanceTransition(false, animated);
    if (replacement) replacement->beginAppearanceTransition(true, animated);
  }
  placeViews();
  if (onScreen && old) old->endAppearanceTransition();
  if (changes && old && old->parentViewController() == self) {
    old->willMoveToParentViewController(nullptr);
    old->removeFromParentViewController();
  }
  if (onScreen && replacement) replacement->endAppearanceTransition();
  if (adopted) replacement->didMoveToParentViewController(self);
}

}  // namespace platform::ui::detail
