// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdio>

#include "platform/ui/View.h"

namespace platform::ui {

// Holds a progress value between 0 and 1 with two optional tint colours, and shows the value in
// the screen text as a whole percentage.
class ProgressView : public View {
 public:
  using View::View;
  std::string kind() const override { return "ProgressView"; }

  /// 0…1; values outside are clamped.
  double progress() const { return progress_; }
  // `animated` changes nothing here: the new value is in place when the call returns.
  void setProgress(double progress, bool animated = false) {
    (void)animated;
    progress_ = std::clamp(progress, 0.0, 1.0);
  }
  const std::optional<Color>& progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> color) { progressTint_ = color; }
  const std::optional<Color>& trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> color) { trackTint_ = color; }

  std::string screenText() const override {
    char buffer[32];
    // Rounded to whole percent, so 0.256 prints as `26%`; the doubled `%%` writes the sign itself.
    std::snprintf(buffer, sizeof buffer, "%.0f%%", progress_ * 100);
    return buffer;
  }

 private:
  double progress_ = 0;
  std::optional<Color> progressTint_;
  std::optional<Color> trackTint_;
};

}  // namespace platform::ui
