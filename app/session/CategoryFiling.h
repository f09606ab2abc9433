// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvold {

class AppVersionModel;

/// Versions filed under the category names each carries, without a list of versions per name.
/// Versions that hand out one and the same list of names (the versions of one app share their
/// app's) form a group, and a name keeps its groups; so what a filing holds grows with the versions
/// plus the names, not with their product (an app of many versions in many categories). The
/// filing keeps the groups' lists and points into them: each name is held once.
class CategoryFiling {
 public:
  using Versions = std::vector<std::shared_ptr<AppVersionModel>>;
  using Names = std::shared_ptr<const std::vector<std::string>>;
  /// The names a version is filed under (never none). Versions of one group must hand out the same list.
  using NamesOf = std::function<Names(const AppVersionModel&)>;

  /// Names in byte order, read one at a time: `size` of them, the one at a place given by `at`.
  struct SortedNames {
    std::size_t size = 0;
    std::function<std::string_view(std::size_t)> at;
  };

  /// Files `versions`, kept in their order, under the names `namesOf` gives that `kept` holds
  /// (without it, every name). A version whose list holds a name twice is filed twice under it.
  CategoryFiling(Versions versions, const NamesOf& namesOf, const SortedNames* kept = nullptr);
  /// Files `versions` under `name` alone, even where there are none.
  CategoryFiling(std::string name, Versions versions);

  /// The names something is filed under, each at a place of its own, in byte order.
  std::size_t size() const { return filed_.size() - 1; }
  const std::string& name(std::size_t place) const;
  std::optional<std::size_t> placeOf(std::string_view name) const;
  /// The same, looked for outwards from `near` first: names looked up in their order (as a list in
  /// order hands them) are found each at a cost of their distance.
  std::optional<std::size_t> placeOf(std::string_view name, std::size_t near) const;
  /// How many versions are filed at `place`, a version filed twice counted twice: counted from its
  /// groups at each call.
  std::size_t count(std::size_t place) const;
  /// The versions filed at `place`, in the filing's order; made at each call from those of its
  /// groups, at a cost that follows what it holds rather than all the versions filed.
  Versions versionsAt(std::size_t place) const;
  /// The same by name: none where nothing is filed under it.
  Versions versionsOf(std::string_view name) const;

 private:
  /// The place of `name`, where the first place not before it is known to lie in [low, high).
  std::optional<std::size_t> placeIn(std::string_view name, std::size_t low, std::size_t high) const;

  /// A name: where its groups start in `groups_` (they end where the next name's start), and its
  /// place in the list of its first group, which holds it.
  struct Filed {
    std::uint32_t firstGroup = 0;
    std::uint32_t index = 0;
  };

  Versions versions_;
  std::vector<Names> lists_;  ///< each group's
  /// The places of the versions in `versions_`, group by group, each group's ascending; a group's
  /// run starts at `memberStart_[group]` (one more entry closes the last run).
  std::vector<std::uint32_t> members_;
  std::vector<std::uint32_t> memberStart_;
  std::vector<Filed> filed_;  ///< by name, and one more entry that closes the last name's groups
  /// The groups of each name, one run per name (not a list each): ascending; a group repeats
  /// where its names repeat the name.
  std::vector<std::uint32_t> groups_;
};

}  // namespace brenvold
