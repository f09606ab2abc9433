// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationActionType.h"

#include <algorithm>

#include "app/support/StringHelpers.h"
#include "platform/foundation/LocalizableKey.h"

namespace brenvold {

// Several codes can share a key: approveLegacy and approve both give "Approve", so a title cannot
// be mapped back to its code. The numbers 14 and 17 have no entry and fall to the default.
std::string_view actionTypeString(ApplicationActionType code) {
  switch (code) {
    case ActionType::store:
      return platform::localizableKey("Store");
    case ActionType::install:
      return platform::localizableKey("Install");
    case ActionType::open:
      return platform::localizableKey("Open");
    case ActionType::update:
      return platform::localizableKey("Update");
    case ActionType::downgrade:
      return platform::localizableKey("Downgrade");
    case ActionType::approveLegacy:
      return platform::localizableKey("Approve");
    case ActionType::review:
      return platform::localizableKey("Review");
    case ActionType::request:
      return platform::localizableKey("Request");
    case ActionType::requested:
      return platform::localizableKey("Requested");
    case ActionType::exists:
      return platform::localizableKey("Exists");
    case ActionType::rejected:
      return platform::localizableKey("Rejected");
    case ActionType::reject:
      return platform::localizableKey("Reject");
    case ActionType::approve:
      return platform::localizableKey("Approve");
    case ActionType::delete_:
      return platform::localizableKey("Delete");
    case ActionType::addHomeScreen:
      return platform::localizableKey("AddHomeScreen");
    case ActionType::installAgain:
      return platform::localizableKey("InstallAgain");
    case ActionType::unsubscribe:
      return platform::localizableKey("Unsubscribe");
    default:
      return "";
  }
}

std::string localizedActionTypeString(ApplicationActionType code) {
  return localizedStringForKey(actionTypeString(code));
}

// Both set() and add() come through here, which keeps each code in the list at most once. With
// install and open offered, setting install again leaves it first. Calling add() on a code with a
// custom title discards that title, because the empty optional overwrites it.
void ActionTypes::put(ApplicationActionType code, std::optional<std::string> title) {
  auto it = std::find_if(offered_.begin(), offered_.end(), [code](const Offered& o) { return o.code == code; });
  if (it != offered_.end())
    it->title = std::move(title);
  else
    offered_.push_back({code, std::move(title)});
}

// Does nothing when the code is absent. A code removed and then added again goes to the end of the
// order.
void ActionTypes::remove(ApplicationActionType code) {
  std::erase_if(offered_, [code](const Offered& o) { return o.code == code; });
}

bool ActionTypes::contains(ApplicationActionType code) const {
  return std::any_of(offered_.begin(), offered_.end(), [code](const Offered& o) { return o.code == code; });
}

// No value means the code is not offered. A title set explicitly is returned as it stands, even
// when it is empty; only an unset one is looked up.
std::optional<std::string> ActionTypes::title(ApplicationActionType code) const {
  for (const auto& offered : offered_) {
    if (offered.code == code) return offered.title ? *offered.title : localizedActionTypeString(code);
  }
  return std::nullopt;
}

// Returns a copy in offer order, so a caller may add or remove actions while walking through it.
std::vector<ApplicationActionType> ActionTypes::codes() const {
  std::vector<ApplicationActionType> out;
  out.reserve(offered_.size());
  for (const auto& offered : offered_) out.push_back(offered.code);
  return out;
}

// Resolves every title at the time of the call, with one lookup for each entry lacking its own.
// Use codes() when the titles are not needed. The result is a snapshot and does not follow later
// changes.
std::vector<ActionTypes::Entry> ActionTypes::entries() const {
  std::vector<Entry> out;
  out.reserve(offered_.size());
  for (const auto& offered : offered_) {
    out.emplace_back(offered.code, offered.title ? *offered.title : localizedActionTypeString(offered.code));
  }
  return out;
}

}  // namespace brenvold
