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

  /// A category with a list of its own.
  CategoryModel(std::string name, Versions applications)
      : own_(std::make_shared<const Own>(Own{std::move(name), std::move(applications)})) {}
  /// A category of a catalogue: the name at `place` of the catalogue's filing and what it holds there.
  CategoryModel(std::shared_ptr<const CategoryFiling> filing, std::size_t place)
      : filing_(std::move(filing)), place_(place) {}

  const std::string& name() const { return filing_ ? filing_->name(place_) : own_->name; }
  /// Made from the catalogue's filing at each call where the category has one: the catalogue
  /// keeps no list per category, whatever number of categories its apps name.
  Versions applications() const { return filing_ ? filing_->versionsAt(place_) : own_->applications; }
  std::size_t count() const { return filing_ ? filing_->count(place_) : own_->applications.size(); }
  /// Names without case: negative, 0 or positive.
  int compareByName(const CategoryModel& other) const;

 private:
  /// What a category with a list of its own holds (a catalogue's category is the filing's
  /// place alone, so that the catalogue pays no empty name and list per category).
  struct Own {
    std::string name;
    Versions applications;
  };

  std::shared_ptr<const Own> own_;  ///< none where there is a filing
  std::shared_ptr<const CategoryFiling> filing_;
  std::size_t place_ = 0;
};

}  // namespace brenvold
