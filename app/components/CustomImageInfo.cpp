// SPDX-License-Identifier: Apache-2.0
#include "app/components/CustomImageInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace brenvold {
namespace {

/// A number as the "en_US" formatter reads a whole part: the text must be one number.
double modifierNumber(const std::string& part) {
  // `strtod` needs terminated text, which is why the parts are strings and not views.
  const char* begin = part.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  if (end == begin) return 0;
  while (*end == ' ') ++end;
  // Trailing spaces are accepted, but other text after the number voids it: "1.5 " gives 1.5 and
  // "1.5x" gives 0.
  return *end == '\0' ? value : 0;
}

}  // namespace

// Splits at semicolons, then assigns by position. "120;0.5" sets hue and saturation only, whereas
// in "120;;1" the empty middle part makes the saturation 0.
CustomImageInfo CustomImageInfo::fromModifier(std::string_view modifier) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto semicolon = modifier.find(';', start);
    parts.emplace_back(
        modifier.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  CustomImageInfo info;
  if (parts.size() > 0) info.hue = static_cast<int>(modifierNumber(parts[0]));
  if (parts.size() > 1) info.saturation = static_cast<float>(modifierNumber(parts[1]));
  if (parts.size() > 2) info.brightness = static_cast<float>(modifierNumber(parts[2]));
  if (parts.size() > 3) info.alpha = static_cast<float>(modifierNumber(parts[3]));
  // Cut to a whole number before the test, so 0.5 counts as false.
  if (parts.size() > 4) info.useLight = static_cast<int>(modifierNumber(parts[4])) != 0;
  return info;
}

// Writes the parts in the order `fromModifier` reads them. Two decimals are kept, so 0.333 reads
// back as 0.33.
std::string CustomImageInfo::modifier() const {
  char text[96];
  std::snprintf(text, sizeof text, "%i;%.2f;%.2f;%.2f;%i", hue, saturation, brightness, alpha, useLight ? 1 : 0);
  return text;
}

}  // namespace brenvold
