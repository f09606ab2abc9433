// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "platform/foundation/Color.h"
#include "platform/ui/SearchBar.h"

namespace brenvold {

/// A search bar that can be held at a fixed vertical position.
class SearchBar : public platform::ui::SearchBar {
 public:
  using platform::ui::SearchBar::SearchBar;
  /// While not 0, every frame set keeps this y.
  float yOrigin() const { return yOrigin_; }
  void setYOrigin(float yOrigin);
  void setFrame(platform::ui::Rect frame) override;
  /// Colours the bar itself (its bar tint).
  void setTintColor(std::optional<platform::Color> color) { setBarTintColor(color); }

 private:
  float yOrigin_ = 0;
};

/// The text fields directly in the bar, and those one level down inside its other subviews, get
/// the Done return key, enabled also for empty text.
void setReturnKeyDone(platform::ui::View& searchBar);
/// The same text fields get a 1-point grey border with 4-point corners.
void setBorder(platform::ui::View& searchBar);

}  // namespace brenvold
