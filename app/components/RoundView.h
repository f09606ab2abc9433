// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/View.h"

namespace brenvold {

/// A view that rounds itself when `cornerRadius` is set: the layer's radius becomes half the
/// current width (a square becomes a circle) and it clips when the set number is above 0. A
/// later change of size keeps the radius.
class RoundView : public platform::ui::View {
 public:
  using platform::ui::View::View;
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);

 private:
  double cornerRadius_ = 0;
};

}  // namespace brenvold
