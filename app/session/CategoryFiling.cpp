// SPDX-License-Identifier: Apache-2.0
#include "app/session/CategoryFiling.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace brenvold {

CategoryFiling::CategoryFiling(Versions versions, const NamesOf& namesOf,
                               const std::function<bool(const std::string&)>& files)
    : versions_(std::move(versions)) {
  groupOf_.reserve(versions_.size());
  std::unordered_map<const std::vector<std::string>*, std::uint32_t> groupOfList;
  std::unordered_map<std::string_view, std::uint32_t> placeOfName;  // views into the versions' lists
  std::vector<std::pair<std::uint32_t, std::uint32_t>> filings;     // (place, group), groups ascending
  std::vector<std::size_t> sizes;                                   // of each group
  for (const auto& version : versions_) {
    const auto& names = namesOf(*version);
    const auto [it, created] = groupOfList.try_emplace(&names, static_cast<std::uint32_t>(sizes.size()));
    if (created) {
      sizes.push_back(0);
      for (const auto& name : names) {
        if (files && !files(name)) continue;
        const auto [place, added] = placeOfName.try_emplace(name, static_cast<std::uint32_t>(filed_.size()));
        if (added) filed_.push_back({name});
        filings.emplace_back(place->second, it->second);
        ++filed_[place->second].groupCount;
      }
    }
    ++sizes[it->second];
    groupOf_.push_back(it->second);
  }
  // Each name's run of groups, in the order they came.
  std::uint32_t at = 0;
  for (auto& filed : filed_) {
    filed.firstGroup = at;
    at += filed.groupCount;
    filed.groupCount = 0;
  }
  groups_.resize(filings.size());
  for (const auto& [place, group] : filings) {
    auto& filed = filed_[place];
    groups_[filed.firstGroup + filed.groupCount++] = group;
    filed.count += sizes[group];
  }
  std::sort(filed_.begin(), filed_.end(), [](const Filed& a, const Filed& b) { return a.name < b.name; });
}

std::optional<std::size_t> CategoryFiling::placeOf(std::string_view name) const {
  const auto it = std::lower_bound(filed_.begin(), filed_.end(), name,
                                   [](const Filed& filed, std::string_view name) { return filed.name < name; });
  if (it == filed_.end() || it->name != name) return std::nullopt;
  return static_cast<std::size_t>(it - filed_.begin());
}

CategoryFiling::Versions CategoryFiling::versionsAt(std::size_t place) const {
  const auto& filed = filed_[place];
  const auto groups = groups_.begin() + filed.firstGroup;
  Versions versions;
  versions.reserve(filed.count);
  for (std::size_t at = 0; at < versions_.size(); ++at) {
    const auto [first, last] = std::equal_range(groups, groups + filed.groupCount, groupOf_[at]);
    versions.insert(versions.end(), static_cast<std::size_t>(last - first), versions_[at]);
  }
  return versions;
}

CategoryFiling::Versions CategoryFiling::versionsOf(std::string_view name) const {
  const auto place = placeOf(name);
  return place ? versionsAt(*place) : Versions{};
}

}  // namespace brenvold
