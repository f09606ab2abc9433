// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/Device.h"
#include "platform/ui/View.h"

namespace brenvold {

/// A view whose natural size is one device pixel each way (a hairline).
class PixelView : public platform::ui::View {
 public:
  using View::View;
  platform::ui::Size intrinsicContentSize() const override {
    const double pixel = 1.0 / platform::ui::Screen::main().scale;
    return {pixel, pixel};
  }
};

}  // namespace brenvold
