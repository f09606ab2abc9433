// SPDX-License-Identifier: Apache-2.0
#include "app/store/CategoryList.h"

#include <algorithm>

#include "app/session/NameOrder.h"

namespace brenvold {

// Builds an index of places sorted by name, leaving out null and unnamed categories, so that
// lookups can search by halves while the shared list keeps its own order.
CategoryList::CategoryList(std::shared_ptr<const Categories> categories)
    : categories_(categories ? std::move(categories) : std::make_shared<const Categories>()) {
  const auto& all = *categories_;
  std::vector<std::uint32_t> byName;
  byName.reserve(all.size());
  for (std::size_t at = 0; at < all.size(); ++at) {
    if (all[at] && !all[at]->name().empty()) byName.push_back(static_cast<std::uint32_t>(at));
  }
  sortPlacesByName(byName, [&all](std::uint32_t at) { return std::string_view(all[at]->name()); });
  byName_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(byName));
}

std::shared_ptr<CategoryModel> CategoryList::named(std::string_view name) const {
  const auto& all = *categories_;
  // The search lands just past the last equal name, so the entry before it is the candidate: among
  // A, B, B a search for B ends after the second B and returns that one.
  const auto after = std::upper_bound(byName_->begin(), byName_->end(), name,
                                      [&all](std::string_view n, std::uint32_t at) { return n < all[at]->name(); });
  if (after == byName_->begin() || all[*(after - 1)]->name() != name) return nullptr;
  return all[*(after - 1)];
}

}  // namespace brenvold
