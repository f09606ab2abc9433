// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Label.h"

#include <cmath>
#include <string_view>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenText.h"

namespace platform::ui {

// Stores a label's text and derives its size, truncation, screen text and tap response from it.
// Both setters keep text_ as the plain string that measuring and matching read, so the styling in
// attributedText_ has no effect on size. textLayout and sizeThatFits measure for a width the
// caller gives, while isTruncated goes by the current frame, which must be set before truncation
// is asked about.
void Label::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  attributedText_.reset();
  setNeedsLayout();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributedText_ = std::move(text);
  // Reads the member, since the parameter has been moved from; nullopt clears both texts.
  text_ = attributedText_ ? std::optional<std::string>(attributedText_->string()) : std::nullopt;
  setNeedsLayout();
}

TextMeasurer::Layout Label::textLayout(double width) const {
  // A one-line label passes 0 in place of the width, as intrinsicContentSize does, so the caller's
  // width has no effect.
  auto layout = TextMeasurer::layout(text_.value_or(""), font_, numberOfLines_ == 1 ? 0 : width);
  if (numberOfLines_ > 0 && layout.lines.size() > static_cast<std::size_t>(numberOfLines_)) {
    layout.lines.resize(static_cast<std::size_t>(numberOfLines_));
    layout.size.height = numberOfLines_ * font_.lineHeight();
  }
  return layout;
}

bool Label::fits(const Font& font) const {
  const std::string text = text_.value_or("");
  if (text.empty()) return true;
  const Size bounds = frame().size;
  const double epsilon = 1e-6;
  if (numberOfLines_ == 1) {
    return TextMeasurer::width(text, font) <= bounds.width + epsilon && font.lineHeight() <= bounds.height + epsilon;
  }
  auto layout = TextMeasurer::layout(text, font, bounds.width);
  if (numberOfLines_ > 0 && layout.lines.size() > static_cast<std::size_t>(numberOfLines_)) return false;
  return layout.size.height <= bounds.height + epsilon;
}

bool Label::isTruncated() const {
  if (fits(font_)) return false;
  // Only the smallest size is tried: 17 points with a factor of 0.5 is checked at 8.5. The default
  // factor of 0 skips this step.
  if (adjustsFontSize_ && minimumScaleFactor_ > 0 && minimumScaleFactor_ < 1) {
    return !fits(font_.withSize(font_.pointSize * minimumScaleFactor_));
  }
  return true;
}

Size Label::intrinsicContentSize() const {
  auto layout = TextMeasurer::layout(text_.value_or(""), font_, 0);
  // The line limit cuts the height only; the width still covers the lines past it.
  if (numberOfLines_ > 0 && layout.lines.size() > static_cast<std::size_t>(numberOfLines_)) {
    layout.size.height = numberOfLines_ * font_.lineHeight();
  }
  return layout.size;
}

Size Label::sizeThatFits(Size size) const { return textLayout(size.width).size; }

std::string Label::screenText() const {
  // A line break that ends the text starts no line that shows.
  std::string_view shown = text_ ? std::string_view(*text_) : std::string_view();
  while (shown.ends_with('\n')) shown.remove_suffix(1);
  std::string out = ScreenText::quote(shown);
  if (!enabled_) out += " disabled";
  return out;
}

bool Label::matchesTitle(const TitleMatch& title) const {
  if (!text_ || !title.matches(*text_)) return false;
  for (const auto& g : gestureRecognizers()) {
    if (g->kind() == GestureRecognizer::Kind::tap && g->isEnabled()) return true;
  }
  return false;
}

bool Label::tap() {
  if (!isUserInteractionEnabled() || !isVisible()) return false;
  // Loops over a copy, because a recognizer's action may change the label's own list.
  for (const auto& g : std::vector(gestureRecognizers())) {
    if (g->kind() == GestureRecognizer::Kind::tap && g->recognize()) return true;
  }
  return false;
}

}  // namespace platform::ui
