// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace brenvold {

class AppVersionModel;

/// One catalogue category with its versions (of every release state).
class CategoryModel {
 public:
  CategoryModel(std::string name, std::vector<std::shared_ptr<AppVersionModel>> applications)
      : name_(std::move(name)), applications_(std::move(applications)) {}

  const std::string& name() const { return name_; }
  const std::vector<std::shared_ptr<AppVersionModel>>& applications() const { return applications_; }
  std::size_t count() const { return applications_.size(); }
  /// Names without case: negative, 0 or positive.
  int compareByName(const CategoryModel& other) const;

 private:
  std::string name_;
  std::vector<std::shared_ptr<AppVersionModel>> applications_;
};

}  // namespace brenvold
