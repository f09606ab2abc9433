// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TraitCollection.h"
#include "platform/ui/View.h"

namespace platform::ui {

class PopoverPresentationController;
enum class ModalPresentationStyle;

/// Arrow directions, combined with |.
namespace PopoverArrowDirection {
inline constexpr unsigned up = 1, down = 2, left = 4, right = 8, any = 15;
}

class PopoverPresentationControllerDelegate {
 public:
  virtual ~PopoverPresentationControllerDelegate() = default;
  /// How a popover shows in a compact width; the platform default is a full-screen sheet.
  virtual ModalPresentationStyle adaptivePresentationStyle(PopoverPresentationController& controller,
                                                           const TraitCollection& traits);
};

/// Where a popover points: a bar button item, or a rectangle in a source view.
class PopoverPresentationController {
 public:
  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
  Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(Rect rect) { sourceRect_ = rect; }
  std::shared_ptr<BarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
  void setBarButtonItem(const std::shared_ptr<BarButtonItem>& item) { barButtonItem_ = item; }
  unsigned permittedArrowDirections() const { return arrows_; }
  void setPermittedArrowDirections(unsigned directions) { arrows_ = directions; }
  std::shared_ptr<PopoverPresentationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PopoverPresentationControllerDelegate> d) { delegate_ = std::move(d); }
  bool hasAnchor() const { return sourceView() || barButtonItem(); }

 private:
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
  std::weak_ptr<BarButtonItem> barButtonItem_;
  unsigned arrows_ = PopoverArrowDirection::any;
  std::weak_ptr<PopoverPresentationControllerDelegate> delegate_;
};

}  // namespace platform::ui
