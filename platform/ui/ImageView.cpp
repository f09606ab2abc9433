// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/ImageView.h"

#include "platform/ui/ScreenText.h"

namespace platform::ui {

std::string ImageView::describe(const ImagePtr& image) {
  if (!image) return "none";
  // A name wins even when the image also has pixels; an image without one is told by its pixel
  // size, not points, as in 40x30.
  std::string out = image->name() ? ScreenText::quote(*image->name())
                                  : std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight());
  if (image->isTemplate()) out += " template";
  return out;
}

}  // namespace platform::ui
