// SPDX-License-Identifier: Apache-2.0
#include "app/session/CategoryFiling.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace brenvold {

CategoryFiling::CategoryFiling(Versions versions, const NamesOf& namesOf,
                               const std::function<bool(const std::string&)>& files)
    : versions_(std::move(versions)) {
  std::vector<std::uint32_t> groupOf;  // each version's group
  groupOf.reserve(versions_.size());
  std::unordered_map<const std::vector<std::string>*, std::uint32_t> groupOfList;
  // (name, group) for each name of each group, the name in the group's list.
  std::vector<std::pair<const std::string*, std::uint32_t>> filings;
  std::vector<std::size_t> sizes;  // of each group
  for (const auto& version : versions_) {
    auto names = namesOf(*version);
    const auto [it, created] = groupOfList.try_emplace(names.get(), static_cast<std::uint32_t>(sizes.size()));
    if (created) {
      sizes.push_back(0);
      for (const auto& name : *names) {
        if (!files || files(name)) filings.emplace_back(&name, it->second);
      }
      lists_.push_back(std::move(names));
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
  // By name, each name's groups ascending: a run per name, the names counted first.
  std::sort(filings.begin(), filings.end(),
            [](const auto& a, const auto& b) { return std::tie(*a.first, a.second) < std::tie(*b.first, b.second); });
  const auto sameName = [](const auto& a, const auto& b) { return *a.first == *b.first; };
  std::size_t names = 0;
  for (std::size_t at = 0; at < filings.size(); ++at) names += at == 0 || !sameName(filings[at - 1], filings[at]);
  filed_.reserve(names);
  groups_.reserve(filings.size());
  for (std::size_t at = 0; at < filings.size(); ++at) {
    const auto& [name, group] = filings[at];
    if (at == 0 || !sameName(filings[at - 1], filings[at])) {
      filed_.push_back({name, static_cast<std::uint32_t>(groups_.size())});
    }
    auto& filed = filed_.back();
    groups_.push_back(group);
    ++filed.groupCount;
    filed.count += sizes[group];
  }
}

CategoryFiling::CategoryFiling(std::string name, Versions versions)
    : versions_(std::move(versions)),
      lists_{std::make_shared<const std::vector<std::string>>(std::vector{std::move(name)})},
      members_(versions_.size()),
      memberStart_{0, static_cast<std::uint32_t>(versions_.size())},
      filed_{{&lists_.front()->front(), 0, 1, versions_.size()}},
      groups_{0} {
  for (std::size_t at = 0; at < members_.size(); ++at) members_[at] = static_cast<std::uint32_t>(at);
}

std::optional<std::size_t> CategoryFiling::placeOf(std::string_view name) const {
  const auto it = std::lower_bound(filed_.begin(), filed_.end(), name,
                                   [](const Filed& filed, std::string_view name) { return *filed.name < name; });
  if (it == filed_.end() || *it->name != name) return std::nullopt;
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
