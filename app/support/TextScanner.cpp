// SPDX-License-Identifier: Apache-2.0
#include "app/support/TextScanner.h"

namespace brenvold {

// Cuts values out of page text by searching for an opening built from the name and then for the
// closing text. The public getters differ only in those two texts. Each search moves the shared
// position and valueBetween puts it back, so lookups can come in any order.
std::string TextScanner::valueBetween(const std::string& opening, std::string_view closing,
                                      std::string_view defaultValue) {
  std::size_t start = scanLocation_;
  std::string value(defaultValue);
  if (scanUpToString(opening, start)) {
    std::size_t from = scanLocation_ + opening.size();
    std::size_t to = string_.find(closing, from);
    value = string_.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  scanLocation_ = start;
  return value;
}

std::string TextScanner::getVariable(std::string_view name, std::string_view defaultValue) {
  return valueBetween(std::string(name) + " = \"", "\";", defaultValue);
}

std::string TextScanner::getFormVariable(std::string_view name, std::string_view defaultValue) {
  return valueBetween("name=\"" + std::string(name) + "\" value=\"", "\">", defaultValue);
}

bool TextScanner::scanUpToString(std::string_view text, std::size_t location) {
  setScanLocation(location);
  std::size_t found = string_.find(text, scanLocation_);
  if (found == std::string::npos) {
    scanLocation_ = string_.size();
    return false;
  }
  // The position already stands at the match. valueBetween takes this for a miss and returns the
  // default.
  if (found == scanLocation_) return false;
  scanLocation_ = found;
  return true;
}

}  // namespace brenvold
