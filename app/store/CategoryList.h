// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/session/CategoryModel.h"

namespace brenvold {

/// A list of categories that the store's screens share, with the places of its named ones by name
/// in byte order (equal names in their order in the list): sorted once, when the list is made, for
/// every screen that looks names up in it.
class CategoryList {
 public:
  using Categories = std::vector<std::shared_ptr<CategoryModel>>;

  /// An empty list.
  CategoryList() : CategoryList(nullptr) {}
  /// `categories` (none: an empty list) and its order by name.
  explicit CategoryList(std::shared_ptr<const Categories> categories);

  const Categories& categories() const { return *categories_; }
  /// The same list, shared.
  const std::shared_ptr<const Categories>& shared() const { return categories_; }
  /// How many of the categories are named, and the one at `place` in the order by name.
  std::size_t namedCount() const { return byName_->size(); }
  const std::shared_ptr<CategoryModel>& byName(std::size_t place) const { return (*categories_)[(*byName_)[place]]; }
  /// The category of that name (the last of those sharing it), or none.
  std::shared_ptr<CategoryModel> named(std::string_view name) const;

 private:
  std::shared_ptr<const Categories> categories_;
  std::shared_ptr<const std::vector<std::uint32_t>> byName_;
};

}  // namespace brenvold
