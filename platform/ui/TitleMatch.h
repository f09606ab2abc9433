// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

/// A title or field name as the driver's user typed it, and how it meets what the screen shows:
/// exactly, or without regard to case (the driver's second look when nothing shows it exactly).
class TitleMatch {
 public:
  // Implicit: a text alone matches exactly.
  TitleMatch(std::string text, bool ignoringCase = false) : text_(std::move(text)), ignoringCase_(ignoringCase) {}
  TitleMatch(const char* text) : TitleMatch(std::string(text)) {}
  /// Matches what starts with `text`, without regard to case.
  static TitleMatch start(std::string text) {
    TitleMatch match(std::move(text), true);
    match.start_ = true;
    return match;
  }

  const std::string& text() const { return text_; }
  bool ignoresCase() const { return ignoringCase_; }
  /// Whether `shown` is this title (or starts with it).
  bool matches(std::string_view shown) const;

 private:
  std::string text_;
  bool ignoringCase_;
  bool start_ = false;
};

}  // namespace platform::ui
