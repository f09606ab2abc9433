// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "app/education/ValueProvider.h"

namespace brenvold {

/// One restriction switch of a lesson's content (a flag that may be unset) with its title.
class RestrictionItem : public ValueProvider<std::optional<bool>> {
 public:
  RestrictionItem(std::string name, std::function<std::optional<bool>()> getter,
                  std::function<void(std::optional<bool>)> setter)
      : ValueProvider(std::move(getter), std::move(setter)), name(std::move(name)) {}

  /// The switch's title, localized.
  std::string name;
};

}  // namespace brenvold
