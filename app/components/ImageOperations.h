// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/Color.h"
#include "platform/ui/Image.h"

namespace brenvold {

// Image operations on RGBA pixels. Images without pixels (named images without a file) come back
// unchanged; so does a null image (nullptr).

/// Grey copy: each pixel is drawn premultiplied, grey = 0.3 R + 0.59 G + 0.11 B of those bytes
/// (truncated), and with `alpha` ≠ 1 the alpha byte is multiplied (at most 255, truncated) while
/// the colour bytes stay as computed.
platform::ui::ImagePtr convertToGrayscale(const platform::ui::ImagePtr& image, double alpha = 1);

/// Every drawn pixel takes `color` ("source in": the result's alpha is the pixel's alpha times the
/// colour's).
platform::ui::ImagePtr tintedImage(const platform::ui::ImagePtr& image, platform::Color color);

/// Recolours in the hue/saturation/value model: the hue turned by `hue` degrees, alpha, saturation
/// and value multiplied by their factors. Caps both 0 take the image's own caps; a non-zero cap
/// gives a stretchable image. Hue 0 with all factors 1 returns the image itself.
platform::ui::ImagePtr imageByAddingHue(const platform::ui::ImagePtr& image, int hue, double alpha = 1,
                                        double saturation = 1, double brightness = 1, double leftCapWidth = 0,
                                        double topCapHeight = 0);
/// Alpha multiplied by `alpha`, colours kept.
platform::ui::ImagePtr imageByMultiplyAlpha(const platform::ui::ImagePtr& image, double alpha);

}  // namespace brenvold
