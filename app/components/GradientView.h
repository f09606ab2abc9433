// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "platform/ui/GradientLayer.h"
#include "platform/ui/View.h"

namespace brenvold {

/// A view whose backing layer is a colour gradient; each property is the layer's.
class GradientView : public platform::ui::View {
 public:
  using View::View;

  // Read-only: changes go through the setters, and a kept reference shows them for as long as the
  // view lives.
  const platform::ui::GradientLayer& gradientLayer() const { return gradient_; }
  const std::vector<platform::Color>& colors() const { return gradient_.colors; }
  // Replaces the whole list but leaves the locations alone, so a caller that changes the number of
  // colours updates those separately.
  void setColors(std::vector<platform::Color> colors) { gradient_.colors = std::move(colors); }
  const std::vector<double>& locations() const { return gradient_.locations; }
  void setLocations(std::vector<double> locations) { gradient_.locations = std::move(locations); }
  platform::ui::Point startPoint() const { return gradient_.startPoint; }
  // Stored as given, without clamping.
  void setStartPoint(platform::ui::Point point) { gradient_.startPoint = point; }
  platform::ui::Point endPoint() const { return gradient_.endPoint; }
  void setEndPoint(platform::ui::Point point) { gradient_.endPoint = point; }

 private:
  // The only store for these properties; the view keeps no second copy.
  platform::ui::GradientLayer gradient_;
};

}  // namespace brenvold
