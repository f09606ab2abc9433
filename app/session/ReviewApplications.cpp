// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewApplications.h"

#include <algorithm>

namespace brenvold {

ReviewApplications::List& ReviewApplications::operator[](const std::string& key) {
  if (List* list = find(key)) return *list;
  return entries_.emplace_back(key, List{}).second;
}

void ReviewApplications::insertEmpty(const std::string& key, std::size_t index) {
  if (find(key)) return;
  entries_.emplace(entries_.begin() + static_cast<std::ptrdiff_t>(std::min(index, entries_.size())), key, List{});
}

ReviewApplications::List* ReviewApplications::find(const std::string& key) {
  for (auto& [k, list] : entries_) {
    if (k == key) return &list;
  }
  return nullptr;
}

const ReviewApplications::List* ReviewApplications::find(const std::string& key) const {
  return const_cast<ReviewApplications*>(this)->find(key);
}

}  // namespace brenvold
