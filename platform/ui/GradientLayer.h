// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "platform/foundation/Color.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

/// A layer filled with a colour gradient: plain state, nothing is drawn. Points are in the unit
/// square; without locations the colours are spread evenly.
struct GradientLayer {
  std::vector<Color> colors;
  std::vector<double> locations;
  Point startPoint{0.5, 0};
  Point endPoint{0.5, 1};
};

}  // namespace platform::ui
