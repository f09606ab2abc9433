// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

namespace platform::web {

/// The scrolling area of a web view: whether it scrolls and how large its page is. The page's
/// side (a test or the demo) sets the content size; observers hear every change.
class WebScrollView : public ui::View {
 public:
  using View::View;
  std::string kind() const override { return "ScrollView"; }

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  ui::Size contentSize() const { return contentSize_; }
  /// Calls the observers synchronously when the size changed.
  void setContentSize(ui::Size size);

  /// Calls `handler` with the new size on each change (not with the current one). It stays
  /// registered as long as the returned token.
  [[nodiscard]] NotificationCenter::ObserverToken observeContentSize(std::function<void(ui::Size)> handler);

 private:
  bool scrollEnabled_ = true;
  ui::Size contentSize_;
  NotificationCenter observers_;
};

}  // namespace platform::web
