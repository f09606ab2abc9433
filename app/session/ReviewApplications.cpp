// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewApplications.h"

#include <algorithm>
#include <functional>

namespace brenvold {

namespace {

// Keeps the review lists in order in a vector and finds them through a multimap from key hash to
// vector place. Both must change together, and a returned list pointer or reference holds only
// until an entry is added or the lists are cleared.
std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

ReviewApplications::List& ReviewApplications::operator[](const std::string& key) {
  if (List* list = find(key)) return *list;
  placesByHash_.emplace(hashOf(key), entries_.size());
  return entries_.emplace_back(key, List{}).second;
}

void ReviewApplications::insertEmpty(const std::string& key, std::size_t index) {
  if (find(key)) return;
  const auto place = std::min(index, entries_.size());
  // Later entries move back by one: inserting at 1 turns places 1 and 2 into 2 and 3. The new
  // place is added afterwards so that it is not shifted too.
  for (auto& [hash, at] : placesByHash_) {
    if (at >= place) ++at;
  }
  placesByHash_.emplace(hashOf(key), place);
  entries_.emplace(entries_.begin() + static_cast<std::ptrdiff_t>(place), key, List{});
}

ReviewApplications::List* ReviewApplications::find(std::string_view key) {
  const auto [first, last] = placesByHash_.equal_range(hashOf(key));
  for (auto it = first; it != last; ++it) {
    // Different keys can share a hash, so the key itself decides.
    auto& [k, list] = entries_[it->second];
    if (k == key) return &list;
  }
  return nullptr;
}

const ReviewApplications::List* ReviewApplications::find(std::string_view key) const {
  return const_cast<ReviewApplications*>(this)->find(key);
}

void ReviewApplications::clear() {
  entries_.clear();
  placesByHash_.clear();
}

}  // namespace brenvold
