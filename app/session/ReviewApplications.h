// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brenvold {

class AppVersionModel;

/// The review lists of the catalogue in order: review key → versions. A key is found through an
/// index of the keys' hashes, so filling one list per workflow step stays linear in the steps.
class ReviewApplications {
 public:
  using List = std::vector<std::shared_ptr<AppVersionModel>>;

  /// The list under the key, created at the end when missing.
  List& operator[](const std::string& key);
  /// Puts an empty list under a key that is not yet present at `index` (clamped).
  void insertEmpty(const std::string& key, std::size_t index);
  List* find(std::string_view key);
  const List* find(std::string_view key) const;
  void clear();
  bool empty() const { return entries_.empty(); }

  /// The lists may be changed through it, the keys not.
  std::vector<std::pair<std::string, List>>& entries() { return entries_; }
  const std::vector<std::pair<std::string, List>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, List>> entries_;
  /// A key's hash → the place of its entry (a hash shared by several keys has several places).
  std::unordered_multimap<std::size_t, std::size_t> placesByHash_;
};

}  // namespace brenvold
