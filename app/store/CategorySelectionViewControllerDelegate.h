// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <vector>

namespace brenvold {

class CategoryModel;

/// Categories are told apart as objects.
using CategorySelection = std::map<std::shared_ptr<CategoryModel>, bool>;

/// The app store container as the categories popover reads and writes it.
class CategorySelectionViewControllerDelegate {
 public:
  virtual ~CategorySelectionViewControllerDelegate() = default;
  virtual const std::vector<std::shared_ptr<CategoryModel>>& categories() const = 0;
  virtual std::shared_ptr<CategoryModel> withoutCategory() const = 0;
  virtual const CategorySelection& categorySelection() const = 0;
  /// Hands the selected categories to every page.
  virtual void setCategorySelection(CategorySelection selection) = 0;
  virtual bool groupAppsByCategory() const = 0;
  /// Persists the choice and regroups every page.
  virtual void setGroupAppsByCategory(bool group) = 0;
};

}  // namespace brenvold
