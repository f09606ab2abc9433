// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace brenvold {

class SearchComponent;

/// What the list pages' flow layout asks of its page.
class HidingSearchBarCollectionViewFlowLayoutDelegate {
 public:
  virtual ~HidingSearchBarCollectionViewFlowLayoutDelegate() = default;
  /// The tile size for the grid's current width.
  virtual platform::ui::Size itemSize() = 0;
  /// The page's search component (made on first use).
  virtual std::shared_ptr<SearchComponent> search() = 0;
  /// False while pulling to refresh; else whether the search bar in use holds text.
  virtual bool shouldSnapSearchBar() = 0;
};

}  // namespace brenvold
