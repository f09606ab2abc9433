// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/SearchBar.h"

#include "platform/ui/ScreenText.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

// Plays the user's actions on a search bar, namely typing, return and cancel, and passes each to
// the delegate if there is one.
std::string SearchBar::screenText() const {
  return textInputScreenText(text_, placeholder_, false) + (showsCancel_ ? " [Cancel]" : "");
}

bool SearchBar::tap() {
  if (!showsCancel_ || !isVisible()) return false;
  auto self = shared_from_this();
  if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
  return true;
}

bool SearchBar::enterText(const std::string& text) {
  if (!isVisible() || !isUserInteractionEnabled()) return false;
  auto self = shared_from_this();
  if (!isFirstResponder()) becomeFirstResponder();
  // Stored before the delegate is told, so `text()` already gives the new value inside the
  // callback.
  text_ = text;
  if (auto d = delegate()) d->searchBarTextDidChange(*this, text_);
  return true;
}

bool SearchBar::pressReturn() {
  // An empty text is refused only while the return key is enabled automatically.
  if (enablesReturnKey_ && text_.empty()) return false;
  auto self = shared_from_this();
  if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
  return true;
}

}  // namespace platform::ui
