// SPDX-License-Identifier: Apache-2.0
#include "app/session/CategoryFiling.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace brenvold {

CategoryFiling::CategoryFiling(Versions versions, const NamesOf& namesOf,
                               const std::function<bool(const std::string&)>& files)
    : versions_(std::move(versions)) {
  std::vector<std::uint32_t> groupOf;  // each version's group
  groupOf.reserve(versions_.size());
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
    groupOf.push_back(it->second);
  }
  // The versions of each group in their order, by a count of each group's.
  memberStart_.resize(sizes.size() + 1);
  for (std::size_t group = 0; group < sizes.size(); ++group) {
    memberStart_[group + 1] = memberStart_[group] + static_cast<std::uint32_t>(sizes[group]);
  }
  members_.resize(versions_.size());
  std::vector<std::uint32_t> next(memberStart_.begin(), memberStart_.end() - 1);
  for (std::size_t at = 0; at < groupOf.size(); ++at) members_[next[groupOf[at]]++] = static_cast<std::uint32_t>(at);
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
  // The places of the versions of its groups (a group as often as it is filed there), in order.
  std::vector<std::uint32_t> places;
  places.reserve(filed.count);
  for (std::uint32_t at = 0; at < filed.groupCount; ++at) {
    const auto group = groups_[filed.firstGroup + at];
    places.insert(places.end(), members_.begin() + memberStart_[group], members_.begin() + memberStart_[group + 1]);
  }
  if (filed.groupCount > 1) std::stable_sort(places.begin(), places.end());
  Versions versions;
  versions.reserve(places.size());
  for (const auto at : places) versions.push_back(versions_[at]);
  return versions;
}

CategoryFiling::Versions CategoryFiling::versionsOf(std::string_view name) const {
  const auto place = placeOf(name);
  return place ? versionsAt(*place) : Versions{};
}

}  // namespace brenvold
