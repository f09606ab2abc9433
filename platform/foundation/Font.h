// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace platform {

/// A font as the screens choose it: a name, a size and a weight. Nothing is rasterised; text
/// widths come from `ui::TextMeasurer`.
struct Font {
  enum class Weight { regular, medium, semibold, bold };

  std::string name = systemFontName;
  double pointSize = 17;
  Weight weight = Weight::regular;
  bool italic = false;

  static constexpr const char* systemFontName = ".SystemFont";

  static Font systemFont(double size, Weight weight = Weight::regular) {
    return Font{systemFontName, size, weight, false};
  }
  static Font boldSystemFont(double size) { return systemFont(size, Weight::bold); }
  /// A named font; "Bold" and "Italic" in the name set the traits ("Helvetica-Bold",
  /// "HelveticaNeue-BoldItalic").
  static Font named(std::string name, double size) {
    Font font{std::move(name), size, Weight::regular, false};
    if (font.name.find("Bold") != std::string::npos) font.weight = Weight::bold;
    if (font.name.find("Italic") != std::string::npos) font.italic = true;
    return font;
  }

  Font withSize(double size) const {
    Font font = *this;
    font.pointSize = size;
    return font;
  }
  bool isBold() const { return weight == Weight::bold || weight == Weight::semibold; }
  /// The height of one line of text.
  double lineHeight() const { return pointSize * 1.2; }

  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace platform
