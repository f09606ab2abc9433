// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/IosSystemAppItem.h"

#include "platform/foundation/Locale.h"

namespace brenvoldkit {

// Picks a display name from the localized texts; a missing dictionary and a failed lookup both
// give an empty string.
std::string IosSystemAppItem::localizedName() const {
  if (!localizedNames || localizedNames->empty()) return {};
  if (platform::Locale::current().languageCode() == "de") {
    auto german = localizedNames->find("de_DE");
    // An empty German text falls through to English: {"de_DE": "", "en_US": "Clock"} gives
    // "Clock".
    if (german != localizedNames->end() && !german->second.empty()) return german->second;
  }
  auto english = localizedNames->find("en_US");
  return english != localizedNames->end() ? english->second : std::string{};
}

}  // namespace brenvoldkit
