// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvold {

/// The kinds of action a catalogue version offers. An open set: codes outside the table are
/// legal, keep their value and have the empty title.
using ApplicationActionType = std::int64_t;

namespace ActionType {
inline constexpr ApplicationActionType store = 1;
inline constexpr ApplicationActionType install = 2;
inline constexpr ApplicationActionType open = 3;
inline constexpr ApplicationActionType update = 4;
inline constexpr ApplicationActionType downgrade = 5;
inline constexpr ApplicationActionType approveLegacy = 6;
inline constexpr ApplicationActionType review = 7;
inline constexpr ApplicationActionType request = 8;
inline constexpr ApplicationActionType requested = 9;
inline constexpr ApplicationActionType exists = 10;
inline constexpr ApplicationActionType rejected = 11;
inline constexpr ApplicationActionType reject = 12;
inline constexpr ApplicationActionType approve = 13;
inline constexpr ApplicationActionType delete_ = 15;
inline constexpr ApplicationActionType addHomeScreen = 16;
inline constexpr ApplicationActionType installAgain = 18;
inline constexpr ApplicationActionType unsubscribe = 19;
}  // namespace ActionType

/// The title key of a code ("Install", "Open" …); "" for codes outside the table.
std::string_view actionTypeString(ApplicationActionType code);
/// The title key looked up in the main bundle.
std::string localizedActionTypeString(ApplicationActionType code);

/// The offered actions of a version in offer order: code → title, by default the code's localized
/// title (looked up when read: a catalogue's versions are given their actions again and again, and
/// few of them are shown). Setting a code that is present replaces its title and keeps its place.
class ActionTypes {
 public:
  using Entry = std::pair<ApplicationActionType, std::string>;

  void set(ApplicationActionType code, std::string title) { put(code, std::move(title)); }
  /// Sets the code with its localized title.
  void add(ApplicationActionType code) { put(code, std::nullopt); }
  void remove(ApplicationActionType code);
  void clear() { offered_.clear(); }

  bool contains(ApplicationActionType code) const;
  std::optional<std::string> title(ApplicationActionType code) const;
  std::size_t count() const { return offered_.size(); }
  bool empty() const { return offered_.empty(); }
  std::vector<ApplicationActionType> codes() const;
  std::vector<Entry> entries() const;

 private:
  struct Offered {
    ApplicationActionType code = 0;
    std::optional<std::string> title;  ///< none: the code's localized title
  };

  void put(ApplicationActionType code, std::optional<std::string> title);

  std::vector<Offered> offered_;
};

}  // namespace brenvold
