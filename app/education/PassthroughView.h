// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace brenvold {

/// A view that takes no touches on its own empty area: they reach the views below it. Touches on
/// its subviews land as usual.
class PassthroughView : public platform::ui::View {
 public:
  using View::View;
  std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point point) override {
    auto hit = View::hitTest(point);
    return hit.get() == this ? nullptr : hit;
  }
};

}  // namespace brenvold
