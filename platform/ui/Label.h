// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/AttributedString.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class LineBreakMode {
  byWordWrapping,
  byCharWrapping,
  byClipping,
  byTruncatingHead,
  byTruncatingTail,
  byTruncatingMiddle
};

/// Static text. Sizes and truncation come from `TextMeasurer`. Setting `text` drops the styled
/// text; setting styled text sets `text` to its string.
class Label : public View {
 public:
  using View::View;
  std::string kind() const override { return "Label"; }

  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  const std::optional<AttributedString>& attributedText() const { return attributedText_; }
  void setAttributedText(std::optional<AttributedString> text);

  const Font& font() const { return font_; }
  void setFont(Font font) {
    font_ = std::move(font);
    setNeedsLayout();
  }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color) { highlightedTextColor_ = color; }
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color) { shadowColor_ = color; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset) { shadowOffset_ = offset; }
  /// 0 = as many lines as needed.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines) { numberOfLines_ = lines < 0 ? 0 : lines; }
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }
  TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment) { textAlignment_ = alignment; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor) { minimumScaleFactor_ = factor; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  /// The lines the text needs within the label's width, limited by `numberOfLines`.
  TextMeasurer::Layout textLayout(double width) const;
  /// True when the text does not fit the label: more lines than `numberOfLines` allows, or taller
  /// than the bounds. Shrinking to fit (down to `minimumScaleFactor`) counts as fitting.
  bool isTruncated() const;
  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;

  std::string screenText() const override;
  /// A label answers to its text when it has a tap gesture.
  bool matchesTitle(const TitleMatch& title) const override;
  bool tap() override;

 private:
  bool fits(const Font& font) const;

  std::optional<std::string> text_;
  std::optional<AttributedString> attributedText_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
  TextAlignment textAlignment_ = TextAlignment::natural;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  bool highlighted_ = false;
  bool enabled_ = true;
};

}  // namespace platform::ui
