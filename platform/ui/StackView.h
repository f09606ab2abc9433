// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

/// A view that lines up its arranged subviews. Only the state is kept: layout is not solved.
class StackView : public View {
 public:
  enum class Axis { horizontal, vertical };
  enum class Alignment { fill, leading, center, trailing };
  enum class Distribution { fill, fillEqually, fillProportionally, equalSpacing, equalCentering };

  using View::View;
  std::string kind() const override { return "StackView"; }

  Axis axis() const { return axis_; }
  void setAxis(Axis axis) { axis_ = axis; }
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment alignment) { alignment_ = alignment; }
  Distribution distribution() const { return distribution_; }
  void setDistribution(Distribution distribution) { distribution_ = distribution; }
  double spacing() const { return spacing_; }
  void setSpacing(double spacing) { spacing_ = spacing; }

  /// Arranged subviews are also subviews, in arrangement order.
  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  void addArrangedSubview(const std::shared_ptr<View>& view) {
    removeArrangedSubview(view);
    arranged_.push_back(view);
    addSubview(view);
  }
  /// Ends the arrangement only; the view stays a subview.
  void removeArrangedSubview(const std::shared_ptr<View>& view) { std::erase(arranged_, view); }

 private:
  Axis axis_ = Axis::horizontal;
  Alignment alignment_ = Alignment::fill;
  Distribution distribution_ = Distribution::fill;
  double spacing_ = 0;
  std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace platform::ui
