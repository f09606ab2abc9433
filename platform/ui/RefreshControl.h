// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "platform/foundation/AttributedString.h"
#include "platform/ui/Control.h"

namespace platform::ui {

/// Pull to refresh. `pullToRefresh` plays the user's pull: refreshing starts and value-changed is
/// sent; the screen ends it with `endRefreshing`.
class RefreshControl : public Control {
 public:
  using Control::Control;
  std::string kind() const override { return "RefreshControl"; }

  bool isRefreshing() const { return refreshing_; }
  void beginRefreshing() { refreshing_ = true; }
  void endRefreshing() { refreshing_ = false; }
  const std::optional<AttributedString>& attributedTitle() const { return title_; }
  void setAttributedTitle(std::optional<AttributedString> title) { title_ = std::move(title); }

  bool pullToRefresh() {
    if (!isEnabled() || refreshing_) return false;
    auto self = shared_from_this();
    refreshing_ = true;
    sendActions(ControlEvent::valueChanged);
    return true;
  }

  std::string screenText() const override { return refreshing_ ? "refreshing" : ""; }

 private:
  bool refreshing_ = false;
  std::optional<AttributedString> title_;
};

}  // namespace platform::ui
