// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brenvold {

class AppVersionModel;

/// The review lists of the catalogue in order: review key → versions.
class ReviewApplications {
 public:
  using List = std::vector<std::shared_ptr<AppVersionModel>>;

  /// The list under the key, created at the end when missing.
  List& operator[](const std::string& key);
  /// Puts an empty list under a key that is not yet present at `index` (clamped).
  void insertEmpty(const std::string& key, std::size_t index);
  List* find(const std::string& key);
  const List* find(const std::string& key) const;
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }

  std::vector<std::pair<std::string, List>>& entries() { return entries_; }
  const std::vector<std::pair<std::string, List>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, List>> entries_;
};

}  // namespace brenvold
