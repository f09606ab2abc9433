// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TitleMatch.h"

#include "platform/foundation/TextCompare.h"

namespace platform::ui {

bool TitleMatch::matches(std::string_view shown) const {
  return shown == text_ || (ignoringCase_ && caseInsensitiveEquals(shown, text_));
}

}  // namespace platform::ui
