// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace brenvold {

/// How a theme image is recoloured: hue turn in degrees, saturation, brightness and alpha
/// factors, and whether the light variant is the base.
struct CustomImageInfo {
  int hue = 0;
  float saturation = 1;
  float brightness = 1;
  float alpha = 1;
  bool useLight = false;

  static CustomImageInfo withHue(int hue) { return CustomImageInfo{hue}; }
  /// Reads "hue;saturation;brightness;alpha;useLight": missing parts keep their defaults, a part
  /// that is not a number reads as 0.
  static CustomImageInfo fromModifier(std::string_view modifier);

  bool isDefault() const { return *this == CustomImageInfo{}; }
  void reset() { *this = CustomImageInfo{}; }
  /// "%i;%.2f;%.2f;%.2f;%i".
  std::string modifier() const;

  friend bool operator==(const CustomImageInfo&, const CustomImageInfo&) = default;
};

}  // namespace brenvold
