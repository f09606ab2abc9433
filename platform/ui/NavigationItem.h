// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"

namespace platform::ui {

/// What a controller shows in the navigation bar while it is on top: a title or title view, and
/// bar button items. The right items run from the right edge inwards (the first is rightmost).
class NavigationItem {
 public:
  using Items = std::vector<std::shared_ptr<BarButtonItem>>;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); }

  const Items& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(Items items, bool animated = false) {
    (void)animated;
    left_ = std::move(items);
  }
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false) {
    setLeftBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
  }
  const Items& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(Items items, bool animated = false) {
    (void)animated;
    right_ = std::move(items);
  }
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false) {
    setRightBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
  }

  /// The item the next controller's back button shows (its title), when set.
  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides, bool animated = false) {
    (void)animated;
    hidesBackButton_ = hides;
  }
  bool leftItemsSupplementBackButton() const { return supplementBack_; }
  void setLeftItemsSupplementBackButton(bool supplement) { supplementBack_ = supplement; }

 private:
  std::optional<std::string> title_;
  std::shared_ptr<View> titleView_;
  Items left_;
  Items right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBackButton_ = false;
  bool supplementBack_ = false;
};

}  // namespace platform::ui
