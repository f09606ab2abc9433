// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TitleMatch.h"

#include "platform/foundation/TextCompare.h"

namespace platform::ui {

bool TitleMatch::matches(std::string_view shown) const {
  // A start cut inside a character that folds to other bytes does not match.
  if (start_) shown = shown.substr(0, text_.size());
  return shown == text_ || (ignoringCase_ && caseInsensitiveEquals(shown, text_));
}

}  // namespace platform::ui
