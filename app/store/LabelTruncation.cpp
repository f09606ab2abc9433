// SPDX-License-Identifier: Apache-2.0
#include "app/store/LabelTruncation.h"

#include <limits>

#include "platform/ui/TextMeasurer.h"

namespace brenvold {

// Compares the height the wrapped text needs with the height the frame gives: 60 points in a 40
// point frame is truncated, an exact fit is not.
bool isTextTruncated(const platform::ui::Label& label) {
  const auto& text = label.text();
  if (!text) return false;
  const auto frame = label.frame();
  const auto measured = platform::ui::TextMeasurer::boundingRect(
      *text, label.font(), {frame.size.width, std::numeric_limits<double>::infinity()});
  return measured.size.height > frame.size.height;
}

}  // namespace brenvold
