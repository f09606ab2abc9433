// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationActionType.h"

#include <algorithm>

#include "app/support/StringHelpers.h"
#include "platform/foundation/LocalizableKey.h"

namespace brenvold {

std::string_view actionTypeString(ApplicationActionType code) {
  switch (code) {
    case ActionType::store: return platform::localizableKey("Store");
    case ActionType::install: return platform::localizableKey("Install");
    case ActionType::open: return platform::localizableKey("Open");
    case ActionType::update: return platform::localizableKey("Update");
    case ActionType::downgrade: return platform::localizableKey("Downgrade");
    case ActionType::approveLegacy: return platform::localizableKey("Approve");
    case ActionType::review: return platform::localizableKey("Review");
    case ActionType::request: return platform::localizableKey("Request");
    case ActionType::requested: return platform::localizableKey("Requested");
    case ActionType::exists: return platform::localizableKey("Exists");
    case ActionType::rejected: return platform::localizableKey("Rejected");
    case ActionType::reject: return platform::localizableKey("Reject");
    case ActionType::approve: return platform::localizableKey("Approve");
    case ActionType::delete_: return platform::localizableKey("Delete");
    case ActionType::addHomeScreen: return platform::localizableKey("AddHomeScreen");
    case ActionType::installAgain: return platform::localizableKey("InstallAgain");
    case ActionType::unsubscribe: return platform::localizableKey("Unsubscribe");
    default: return "";
  }
}

std::string localizedActionTypeString(ApplicationActionType code) {
  return localizedStringForKey(actionTypeString(code));
}

void ActionTypes::set(ApplicationActionType code, std::string title) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [code](const Entry& e) { return e.first == code; });
  if (it != entries_.end()) it->second = std::move(title);
  else entries_.emplace_back(code, std::move(title));
}

void ActionTypes::remove(ApplicationActionType code) {
  std::erase_if(entries_, [code](const Entry& e) { return e.first == code; });
}

bool ActionTypes::contains(ApplicationActionType code) const {
  return std::any_of(entries_.begin(), entries_.end(), [code](const Entry& e) { return e.first == code; });
}

std::optional<std::string> ActionTypes::title(ApplicationActionType code) const {
  for (const auto& [c, t] : entries_) {
    if (c == code) return t;
  }
  return std::nullopt;
}

std::vector<ApplicationActionType> ActionTypes::codes() const {
  std::vector<ApplicationActionType> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.first);
  return out;
}

}  // namespace brenvold
