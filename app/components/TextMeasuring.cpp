// SPDX-License-Identifier: Apache-2.0
#include "app/components/TextMeasuring.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/TextMeasurer.h"

namespace brenvold {

using platform::ui::LineBreakMode;
using platform::ui::Size;
using platform::ui::TextMeasurer;

// Measures text for layout, either as a bounding box or as a single line cut to a limit. An absent
// text counts as empty in both, but only the bounding box is rounded up to whole points.
Size sizeConstrainedToSize(Size size, Size constraint) {
  return {std::min(size.width, constraint.width), std::min(size.height, constraint.height)};
}

Size sizeWithBoundingRectForText(const std::optional<std::string>& text, const platform::Font& font, Size constraint,
                                 LineBreakMode lineBreakMode) {
  const std::string& content = text ? *text : std::string();
  bool wraps = lineBreakMode == LineBreakMode::byWordWrapping || lineBreakMode == LineBreakMode::byCharWrapping;
  // In the one-line case the constraint limits the width alone; the height is the font's line
  // height, or 0 for empty text.
  Size size = wraps ? TextMeasurer::boundingRect(content, font, constraint).size
                    : Size{std::min(TextMeasurer::width(content, font), constraint.width),
                           content.empty() ? 0 : font.lineHeight()};
  // Narrowing to float first drops tiny double errors: 20.00000001 stays 20, while 20.2 becomes
  // 21. Rounding follows the limit, so a width cut to 100.5 is returned as 101.
  auto up = [](double v) { return static_cast<double>(std::ceil(static_cast<float>(v))); };
  return {up(size.width), up(size.height)};
}

Size sizeWithAttributesForText(const std::optional<std::string>& text, const platform::Font& font, Size constraint,
                               LineBreakMode lineBreakMode) {
  (void)lineBreakMode;  // one line: the mode does not change its size
  return sizeConstrainedToSize(TextMeasurer::size(text ? *text : std::string(), font), constraint);
}

}  // namespace brenvold
