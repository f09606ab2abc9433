// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationActionType.h"

#include <algorithm>

#include "app/support/StringHelpers.h"

namespace brenvold {

std::string_view actionTypeString(ApplicationActionType code) {
  switch (code) {
    case ActionType::store: return "Store";
    case ActionType::install: return "Install";
    case ActionType::open: return "Open";
    case ActionType::update: return "Update";
    case ActionType::downgrade: return "Downgrade";
    case ActionType::approveLegacy: return "Approve";
    case ActionType::review: return "Review";
    case ActionType::request: return "Request";
    case ActionType::requested: return "Requested";
    case ActionType::exists: return "Exists";
    case ActionType::rejected: return "Rejected";
    case ActionType::reject: return "Reject";
    case ActionType::approve: return "Approve";
    case ActionType::delete_: return "Delete";
    case ActionType::addHomeScreen: return "AddHomeScreen";
    case ActionType::installAgain: return "InstallAgain";
    case ActionType::unsubscribe: return "Unsubscribe";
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
