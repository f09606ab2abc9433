// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Geometry.h"

namespace brenvold {

/// The size rule for every item of a section.
struct ItemSize {
  struct SameAsWidth {
    friend bool operator==(const SameAsWidth&, const SameAsWidth&) = default;
  };
  /// A fixed height, or the computed width.
  using Height = std::variant<double, SameAsWidth>;
  struct Divided {
    int columns = 1;  // at least 1
    Height height;
    friend bool operator==(const Divided&, const Divided&) = default;
  };

  std::variant<platform::ui::Size, Divided> rule;

  static ItemSize constant(platform::ui::Size size) { return {size}; }
  static ItemSize divided(int columns, Height height) { return {Divided{columns, height}}; }

  /// The item size for the layout. `width` stands in for the width of the layout's collection view.
  platform::ui::Size size(const platform::ui::CollectionViewLayout& layout,
                          std::optional<double> width = std::nullopt) const;

  friend bool operator==(const ItemSize&, const ItemSize&) = default;
};

struct SectionOptions {
  std::optional<std::string> name;
  ItemSize size;
  std::optional<double> customTopInset;
};

}  // namespace brenvold
