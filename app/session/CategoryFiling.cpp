// SPDX-License-Identifier: Apache-2.0
#include "app/session/CategoryFiling.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/session/NameOrder.h"

namespace brenvold {

// Files versions under category names by grouping them on the list of names they share, so that no
// name needs its own list of versions. The constructors build flat arrays: `members_` holds
// version places group by group, `groups_` holds group numbers name by name, and `memberStart_`
// and `filed_` mark where each run starts, with one closing entry each. A lookup goes from a name
// to its place by binary search, from there to its run of groups, and from each group to its
// versions. Nothing shown changes the arrays after construction, so a place stays valid for the
// life of the filing.
CategoryFiling::CategoryFiling(Versions versions, const NamesOf& namesOf, const SortedNames* kept)
    : versions_(std::move(versions)) {
  std::vector<std::uint32_t> groupOf;  // each version's group
  groupOf.reserve(versions_.size());
  // Keyed by the address of the list, not its content: two equal lists at different addresses make
  // two groups, which meet again under their shared names when sorted.
  std::unordered_map<const std::vector<std::string>*, std::uint32_t> groupOfList;
  // Each name of each group: the group and the name's place in the group's list.
  struct Filing {
    std::uint32_t group;
    std::uint32_t index;
  };
  std::vector<Filing> filings;
  std::vector<std::size_t> sizes;  // of each group
  for (const auto& version : versions_) {
    auto names = namesOf(*version);
    // The next free group number is the count of groups so far; it is used only if this list has
    // not been seen.
    const auto [it, created] = groupOfList.try_emplace(names.get(), static_cast<std::uint32_t>(sizes.size()));
    if (created) {
      sizes.push_back(0);
      for (std::size_t index = 0; index < names->size(); ++index) {
        filings.push_back({it->second, static_cast<std::uint32_t>(index)});
      }
      // Holding the list also keeps its address taken, so no later list can appear there and be
      // mistaken for this group.
      lists_.push_back(std::move(names));
    }
    ++sizes[it->second];
    groupOf.push_back(it->second);
  }
  // The versions of each group in their order, by a count of each group's.
  memberStart_.resize(sizes.size() + 1);
  for (std::size_t group = 0; group < sizes.size(); ++group) {
    // With versions A1, B1, A2, where the A's share one list, the sizes {2, 1} give the starts {0,
    // 2, 3}.
    memberStart_[group + 1] = memberStart_[group] + static_cast<std::uint32_t>(sizes[group]);
  }
  members_.resize(versions_.size());
  std::vector<std::uint32_t> next(memberStart_.begin(), memberStart_.end() - 1);
  // `next` is the free slot of each group. Going through the versions in order keeps each run
  // ascending: groups {0, 1, 0} give `members_` {0, 2, 1}.
  for (std::size_t at = 0; at < groupOf.size(); ++at) members_[next[groupOf[at]]++] = static_cast<std::uint32_t>(at);
  // By name, each name's groups ascending (the filings are in the order of their groups): a run per
  // name, the names counted first. The names kept are walked beside them.
  const auto nameOf = [&](std::uint32_t at) -> std::string_view {
    return (*lists_[filings[at].group])[filings[at].index];
  };
  std::vector<std::uint32_t> byName(filings.size());
  std::iota(byName.begin(), byName.end(), std::uint32_t{0});
  sortPlacesByName(byName, nameOf);
  if (kept) {
    std::size_t keep = 0;
    std::size_t left = 0;
    for (const auto at : byName) {
      const std::string_view name = nameOf(at);
      while (keep < kept->size && kept->at(keep) < name) ++keep;
      // `keep` stays put on a match, so further filings of the same name match too. `left` never
      // passes the entry being read, so `byName` can be overwritten in place.
      if (keep < kept->size && kept->at(keep) == name) byName[left++] = at;
    }
    byName.resize(left);
  }
  const auto startsName = [&](std::size_t at) { return at == 0 || nameOf(byName[at - 1]) != nameOf(byName[at]); };
  std::size_t names = 0;
  for (std::size_t at = 0; at < byName.size(); ++at) names += startsName(at);
  filed_.reserve(names + 1);
  groups_.reserve(byName.size());
  for (std::size_t at = 0; at < byName.size(); ++at) {
    const auto& filing = filings[byName[at]];
    // Taken before the group is pushed, so `firstGroup` points at the entry about to be added, and
    // `index` belongs to that group's list.
    if (startsName(at)) filed_.push_back({static_cast<std::uint32_t>(groups_.size()), filing.index});
    groups_.push_back(filing.group);
  }
  // The closing entry is needed even with no names: `size()` subtracts it, and `count` and
  // `versionsAt` read the entry after their place.
  filed_.push_back({static_cast<std::uint32_t>(groups_.size()), 0});
}

// Builds the finished arrays directly: one list, one group, one name. The sizes are read from
// `versions_`, as the parameter has been moved from by then. With no versions the name still has
// its place, with a count of 0.
CategoryFiling::CategoryFiling(std::string name, Versions versions)
    : versions_(std::move(versions)),
      lists_{std::make_shared<const std::vector<std::string>>(std::vector{std::move(name)})},
      members_(versions_.size()),
      memberStart_{0, static_cast<std::uint32_t>(versions_.size())},
      filed_{{0, 0}, {1, 0}},
      groups_{0} {
  for (std::size_t at = 0; at < members_.size(); ++at) members_[at] = static_cast<std::uint32_t>(at);
}

const std::string& CategoryFiling::name(std::size_t place) const {
  const auto& filed = filed_[place];
  return (*lists_[groups_[filed.firstGroup]])[filed.index];
}

std::optional<std::size_t> CategoryFiling::placeOf(std::string_view name) const { return placeIn(name, 0, size()); }

std::optional<std::size_t> CategoryFiling::placeOf(std::string_view name, std::size_t near) const {
  // The range [low, high) that holds the first place not before `name`, widened from `near` in
  // steps that double.
  std::size_t low = 0;
  std::size_t high = size();
  if (near < high) {
    std::size_t step = 1;
    if (this->name(near) < name) {
      low = near + 1;
      // From `near` 3 towards place 10 of 100, `low` goes 4, 5, 7 while the step goes 1, 2, 4;
      // place 10 is then not before the name, which leaves [7, 11).
      while (low + step < high && this->name(low + step - 1) < name) {
        low += step;
        step *= 2;
      }
      high = std::min(high, low + step);
    } else {
      high = near + 1;
      while (high > step && !(this->name(high - step - 1) < name)) {
        high -= step;
        step *= 2;
      }
      low = high > step ? high - step : 0;
    }
  }
  return placeIn(name, low, high);
}

std::optional<std::size_t> CategoryFiling::placeIn(std::string_view name, std::size_t low, std::size_t high) const {
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (this->name(middle) < name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // The search ends at the first name not before the one sought, which may be a later name or the
  // end, so equality is still to be checked.
  if (low == size() || this->name(low) != name) return std::nullopt;
  return low;
}

std::size_t CategoryFiling::count(std::size_t place) const {
  std::size_t count = 0;
  for (auto at = filed_[place].firstGroup; at < filed_[place + 1].firstGroup; ++at) {
    const auto group = groups_[at];
    count += memberStart_[group + 1] - memberStart_[group];
  }
  return count;
}

CategoryFiling::Versions CategoryFiling::versionsAt(std::size_t place) const {
  // The places of the versions of its groups (a group as often as it is filed there), in order.
  const auto firstGroup = filed_[place].firstGroup;
  const auto endGroup = filed_[place + 1].firstGroup;
  std::vector<std::uint32_t> places;
  places.reserve(count(place));
  for (auto at = firstGroup; at < endGroup; ++at) {
    const auto group = groups_[at];
    places.insert(places.end(), members_.begin() + memberStart_[group], members_.begin() + memberStart_[group + 1]);
  }
  // Each group's run is ascending but the runs joined together need not be: {0, 2} and {1} must
  // become {0, 1, 2}. A single run needs no sorting.
  if (endGroup - firstGroup > 1) std::stable_sort(places.begin(), places.end());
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
