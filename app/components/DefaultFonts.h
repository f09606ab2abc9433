// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/Font.h"

namespace brenvold {

// The fonts of the older screens.
inline platform::Font defaultFontOfSize(double size) { return platform::Font::named("Helvetica", size); }
// The weight is part of the font name, so bold is a separate named face.
inline platform::Font defaultBoldFontOfSize(double size) { return platform::Font::named("Helvetica-Bold", size); }
// Italics come from Helvetica Neue, upright text from Helvetica; mixing them in one text mixes two
// families.
inline platform::Font defaultItalicFontOfSize(double size) {
  return platform::Font::named("HelveticaNeue-Italic", size);
}
inline platform::Font defaultBoldItalicFontOfSize(double size) {
  return platform::Font::named("HelveticaNeue-BoldItalic", size);
}

}  // namespace brenvold
