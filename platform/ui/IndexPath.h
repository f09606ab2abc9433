// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace platform::ui {

/// A position in a list or grid: a section and a row (tables) or item (collection views), both
/// from 0. Ordered by section, then row.
struct IndexPath {
  int section = 0;
  int item = 0;

  constexpr IndexPath() = default;
  /// Section first; `forRow(row, section)` and `forItem(item, section)` take the other order.
  constexpr IndexPath(int sectionIndex, int itemIndex) : section(sectionIndex), item(itemIndex) {}
  static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
  static constexpr IndexPath forItem(int item, int section) { return {section, item}; }

  constexpr int row() const { return item; }

  friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
  friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;

  /// "section.item", as the screen text and debug output show it.
  std::string toString() const { return std::to_string(section) + "." + std::to_string(item); }
};

}  // namespace platform::ui

template <>
struct std::hash<platform::ui::IndexPath> {
  std::size_t operator()(const platform::ui::IndexPath& path) const noexcept {
    return std::hash<long long>()((static_cast<long long>(path.section) << 32) ^ static_cast<unsigned>(path.item));
  }
};
