// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/ui/ScreenText.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

// Edits to a text view from typing and from the driver meet in `replaceRange`, which asks the
// delegate, changes the text and then reports it. `enterText` takes focus first and then replaces
// the whole text through that same path. Measuring goes through `TextMeasurer`, with the container
// insets taken off the width before and added to the height after.
bool TextView::replaceRange(TextRange range, const std::string& replacement) {
  if (!editable_ || range.location > text_.size()) return false;
  // The delegate sees the clipped range: {3, 10} in a five-byte text becomes {3, 2}.
  range.length = std::min(range.length, text_.size() - range.location);
  // Keeps the view alive should a delegate callback drop its last other owner.
  auto self = shared_from_this();
  if (auto d = delegate(); d && !d->textViewShouldChangeTextInRange(*this, range, replacement)) return false;
  text_.replace(range.location, range.length, replacement);
  attributedText_.reset();
  if (auto d = delegate()) d->textViewDidChange(*this);
  return true;
}

bool TextView::canBecomeFirstResponder() const {
  if (!editable_) return false;
  auto d = delegate();
  return !d || d->textViewShouldBeginEditing(const_cast<TextView&>(*this));
}

Size TextView::contentSize() const {
  double width = bounds().width() - textContainerInset_.left - textContainerInset_.right;
  auto layout = TextMeasurer::layout(text_, font_, width);
  return {bounds().width(), layout.size.height + textContainerInset_.top + textContainerInset_.bottom};
}

std::string TextView::screenText() const { return ScreenText::quote(text_) + (editable_ ? "" : " readonly"); }

bool TextView::enterText(const std::string& text) {
  if (!editable_ || !isVisible() || !isUserInteractionEnabled()) return false;
  if (!isFirstResponder()) becomeFirstResponder();
  return replaceRange({0, text_.size()}, text);
}

}  // namespace platform::ui
