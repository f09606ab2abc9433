// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// The smaller width and the smaller height of the two sizes.
platform::ui::Size sizeConstrainedToSize(platform::ui::Size size, platform::ui::Size constraint);

/// The bounding size of the text laid out within `constraint` (wrapped for the wrapping modes, one
/// line for the clipping and truncating ones), each side rounded up to a whole point. An absent
/// text measures as the empty text.
platform::ui::Size sizeWithBoundingRectForText(const std::optional<std::string>& text, const platform::Font& font,
                                               platform::ui::Size constraint,
                                               platform::ui::LineBreakMode lineBreakMode);

/// The text's one-line size, limited to `constraint`.
platform::ui::Size sizeWithAttributesForText(const std::optional<std::string>& text, const platform::Font& font,
                                             platform::ui::Size constraint, platform::ui::LineBreakMode lineBreakMode);

}  // namespace brenvold
