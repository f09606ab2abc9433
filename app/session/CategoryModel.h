// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/session/CategoryFiling.h"

namespace brenvold {

class AppVersionModel;

/// One catalogue category with its versions (of every release state).
class CategoryModel {
 public:
  using Versions = std::vector<std::shared_ptr<AppVersionModel>>;

  /// A category with a list of its own (a filing of its one name).
  CategoryModel(std::string name, Versions applications)
      : filing_(std::make_shared<const CategoryFiling>(std::move(name), std::move(applications))) {}
  /// A category of a catalogue: the name at `place` of the catalogue's filing and what it holds there.
  CategoryModel(std::shared_ptr<const CategoryFiling> filing, std::size_t place)
      : filing_(std::move(filing)), place_(place) {}

  const std::string& name() const { return filing_->name(place_); }
  /// Made from the filing at each call: the catalogue keeps no list per category, whatever number
  /// of categories its apps name.
  Versions applications() const { return filing_->versionsAt(place_); }
  std::size_t count() const { return filing_->count(place_); }

 private:
  std::shared_ptr<const CategoryFiling> filing_;  ///< never none
  std::size_t place_ = 0;
};

}  // namespace brenvold
