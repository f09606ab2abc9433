// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace brenvold {

/// A text with a current position, with the helpers that pick quoted values out of page text.
class TextScanner {
 public:
  explicit TextScanner(std::string text) : string_(std::move(text)) {}

  const std::string& string() const { return string_; }
  std::size_t scanLocation() const { return scanLocation_; }
  void setScanLocation(std::size_t location) { scanLocation_ = std::min(location, string_.size()); }

  /// The value of `name = "value";` after the current position: the text up to `";` (or to the end
  /// when that never comes). `defaultValue` when the assignment does not occur or stands right at
  /// the current position. The position is kept.
  std::string getVariable(std::string_view name, std::string_view defaultValue);
  /// The same for a form field: `name="<name>" value="value">`.
  std::string getFormVariable(std::string_view name, std::string_view defaultValue);
  /// Moves to `location`, then on to `text`; true only when at least one character precedes `text`
  /// and `text` follows. Without `text` the position ends at the end of the text.
  bool scanUpToString(std::string_view text, std::size_t location);

 private:
  std::string valueBetween(const std::string& opening, std::string_view closing, std::string_view defaultValue);

  std::string string_;
  std::size_t scanLocation_ = 0;
};

}  // namespace brenvold
