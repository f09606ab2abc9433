// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "app/session/CategoryModel.h"
#include "app/store/CategorySelection.h"

namespace brenvold {

/// What the category popover reads and writes: the store container's categories and selection.
class CategorySelectionViewControllerDelegate {
 public:
  virtual ~CategorySelectionViewControllerDelegate() = default;
  /// The categories offered, in display order. Lent, as the selection is: read per cell.
  virtual const std::vector<std::shared_ptr<CategoryModel>>& categories() const = 0;
  /// The entry standing for the apps without category, if any.
  virtual std::shared_ptr<CategoryModel> withoutCategory() const = 0;
  virtual const CategorySelection& categorySelection() const = 0;
  /// Refilters the store's pages.
  virtual void setCategorySelection(CategorySelection selection) = 0;
  virtual bool groupAppsByCategory() const = 0;
  /// Stores the choice and regroups the store's pages.
  virtual void setGroupAppsByCategory(bool group) = 0;
};

}  // namespace brenvold
