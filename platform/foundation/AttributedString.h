// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Color.h"
#include "platform/foundation/Font.h"

namespace platform {

enum class TextAlignment { natural, left, center, right, justified };

/// The attributes of one run of styled text. Unset members fall back to the control's own.
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  int underlineStyle = 0;      // 0 none, 1 single
  int strikethroughStyle = 0;  // 0 none, 1 single, 2 thick
  std::optional<std::string> link;
  std::optional<TextAlignment> alignment;
  std::optional<double> lineSpacing;

  /// `other`'s set members override these.
  void merge(const TextAttributes& other);
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

/// Styled text: a UTF-8 string and attribute runs over it. Ranges are byte offsets into the
/// string. The runs always cover the whole string without overlapping.
class AttributedString {
 public:
  struct Run {
    std::size_t location = 0;
    std::size_t length = 0;
    TextAttributes attributes;
    friend bool operator==(const Run&, const Run&) = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  std::size_t length() const { return text_.size(); }
  const std::vector<Run>& runs() const { return runs_; }

  /// Merges `attributes` into [location, location + length), clipped to the string.
  void addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length);
  void addAttributes(const TextAttributes& attributes) { addAttributes(attributes, 0, length()); }
  TextAttributes attributesAt(std::size_t offset) const;
  void append(const AttributedString& other);

  friend bool operator==(const AttributedString&, const AttributedString&) = default;

 private:
  std::size_t splitAt(std::size_t offset);  // index of the run starting at `offset`
  void coalesce();

  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace platform
