// SPDX-License-Identifier: Apache-2.0
#include "app/session/CategoryFiling.h"

#include <algorithm>
#include <unordered_map>

namespace brenvold {

CategoryFiling::CategoryFiling(Versions versions, const NamesOf& namesOf,
                               const std::function<bool(const std::string&)>& files)
    : versions_(std::move(versions)) {
  groupOf_.reserve(versions_.size());
  std::unordered_map<const std::vector<std::string>*, std::uint32_t> groupOfList;
  std::vector<std::size_t> sizes;  // of each group
  for (const auto& version : versions_) {
    const auto& names = namesOf(*version);
    const auto [it, created] = groupOfList.try_emplace(&names, static_cast<std::uint32_t>(sizes.size()));
    if (created) {
      sizes.push_back(0);
      for (const auto& name : names) {
        if (!files || files(name)) filed_[name].groups.push_back(it->second);
      }
    }
    ++sizes[it->second];
    groupOf_.push_back(it->second);
  }
  for (auto& [name, filed] : filed_) {
    for (const auto group : filed.groups) filed.count += sizes[group];
  }
}

std::vector<std::string> CategoryFiling::names() const {
  std::vector<std::string> names;
  names.reserve(filed_.size());
  for (const auto& [name, filed] : filed_) names.push_back(name);
  return names;
}

std::size_t CategoryFiling::count(std::string_view name) const {
  const auto it = filed_.find(name);
  return it == filed_.end() ? 0 : it->second.count;
}

CategoryFiling::Versions CategoryFiling::versionsOf(std::string_view name) const {
  const auto it = filed_.find(name);
  if (it == filed_.end()) return {};
  const auto& groups = it->second.groups;
  Versions versions;
  versions.reserve(it->second.count);
  for (std::size_t at = 0; at < versions_.size(); ++at) {
    const auto [first, last] = std::equal_range(groups.begin(), groups.end(), groupOf_[at]);
    versions.insert(versions.end(), static_cast<std::size_t>(last - first), versions_[at]);
  }
  return versions;
}

}  // namespace brenvold
