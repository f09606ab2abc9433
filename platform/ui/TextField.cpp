// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/ui/ScreenText.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

// Handles editing, focus and the return key of a one-line input, and describes its content as
// screen text. `enterText` and `insertText` both end in `replaceRange`, where the delegate can
// refuse a change before the text is touched and the event follows it. The focus hooks keep the
// `editing_` flag that the screen text reports. The delegate is held weakly, and without one every
// question counts as a yes.
std::string textInputScreenText(const std::string& text, const std::optional<std::string>& placeholder, bool secure) {
  std::string shown = text;
  if (secure) {
    shown.clear();
    for (std::size_t i = 0, n = TextMeasurer::characterCount(text); i < n; ++i) shown += "\u2022";
  }
  std::string out = ScreenText::quote(shown);
  if (placeholder) out += " placeholder=" + ScreenText::quote(*placeholder);
  return out;
}

bool TextField::replaceRange(TextRange range, const std::string& replacement) {
  // A location equal to the size is valid and appends, which is how `insertText` works.
  if (range.location > text_.size()) return false;
  // Cuts a range that runs past the end: {3, 10} in a text of 5 bytes becomes {3, 2}. Subtracting
  // avoids the overflow that location + length could cause.
  range.length = std::min(range.length, text_.size() - range.location);
  // Keeps the field alive if the delegate or an action drops the last outside reference to it.
  auto self = shared_from_this();
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRange(*this, range, replacement)) return false;
  text_.replace(range.location, range.length, replacement);
  sendActions(ControlEvent::editingChanged);
  return true;
}

bool TextField::canBecomeFirstResponder() const {
  // A disabled field refuses focus without asking the delegate.
  if (!isEnabled()) return false;
  auto d = delegate();
  return !d || d->textFieldShouldBeginEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder() {
  // Set before the notice, so the delegate and the actions already see the field as editing.
  editing_ = true;
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActions(ControlEvent::editingDidBegin);
}

bool TextField::shouldResignFirstResponder() {
  auto d = delegate();
  return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didResignFirstResponder() {
  editing_ = false;
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActions(ControlEvent::editingDidEnd);
}

std::string TextField::screenText() const {
  return textInputScreenText(text_, placeholder_, secure_) + stateText() + (editing_ ? " editing" : "");
}

bool TextField::matchesField(const TitleMatch& name) const {
  // An empty identifier counts as unset and is never offered to the matcher.
  return (!accessibilityIdentifier().empty() && name.matches(accessibilityIdentifier())) ||
         (placeholder_ && name.matches(*placeholder_));
}

bool TextField::enterText(const std::string& text) {
  if (!isReachable()) return false;
  if (!isFirstResponder()) becomeFirstResponder();
  return replaceRange({0, text_.size()}, text);
}

bool TextField::pressReturn() {
  auto self = shared_from_this();
  auto d = delegate();
  // A refusal only suppresses the events; the key press still counts as handled.
  if (d && !d->textFieldShouldReturn(*this)) return true;
  sendActions(ControlEvent::editingDidEndOnExit | ControlEvent::primaryActionTriggered);
  return true;
}

}  // namespace platform::ui
