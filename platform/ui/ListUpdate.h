// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "platform/ui/IndexPath.h"

namespace platform::ui {

/// One change a screen announced to a table or collection view, kept in the view's update log so
/// that tests can see what was reloaded, inserted or deleted.
struct ListUpdate {
  enum class Kind { reloadData, reloadSections, insertSections, deleteSections, reloadItems, insertItems, deleteItems };
  Kind kind = Kind::reloadData;
  std::vector<int> sections;
  std::vector<IndexPath> indexPaths;
  /// Made inside a batch of updates.
  bool inBatch = false;
  friend bool operator==(const ListUpdate&, const ListUpdate&) = default;
};

/// Where a row or item ends up in view when scrolled to.
enum class ScrollPosition { none, top, middle, bottom, left, centeredHorizontally, right };

}  // namespace platform::ui
