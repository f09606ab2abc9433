// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Color.h"
#include "platform/ui/Button.h"

namespace brenvold {

/// A tab of the paged container: a title and a bar across its bottom 3 points whose opacity
/// shows how selected it is (1: selected).
class ScrollableTabButton : public platform::ui::Button {
 public:
  /// Title colour from the configuration: its title colour in the light theme, else its tint.
  static std::shared_ptr<ScrollableTabButton> create(platform::ui::Rect frame);
  static std::shared_ptr<ScrollableTabButton> create(platform::ui::Rect frame,
                                                     std::optional<platform::Color> titleColor);

  const std::shared_ptr<platform::ui::View>& selectedView() const { return selectedView_; }
  double selectingAlpha() const { return selectedView_->alpha(); }
  /// The button counts as selected exactly when `alpha` is 1.
  void setSelectingAlpha(double alpha);
  bool tagSelected() const { return selectingAlpha() > 0; }
  const std::optional<platform::Color>& selectedTextColor() const { return selectedTextColor_; }
  void setSelectedTextColor(std::optional<platform::Color> color);
  const std::optional<platform::Color>& unselectedTextColor() const { return unselectedTextColor_; }
  void setUnselectedTextColor(std::optional<platform::Color> color);
  void updateColors();

 protected:
  ScrollableTabButton(platform::ui::Rect frame, std::optional<platform::Color> titleColor);
  /// Builds the title and the selection bar; run by `create` (a view adds subviews once shared).
  void setUp();

 private:
  std::shared_ptr<platform::ui::View> selectedView_;
  std::optional<platform::Color> unselectedTextColor_;
  std::optional<platform::Color> selectedTextColor_;
};

}  // namespace brenvold
