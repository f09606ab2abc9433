// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/UserNotificationCenter.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {

UserNotificationCenter& UserNotificationCenter::current() {
  static UserNotificationCenter center;
  return center;
}

void UserNotificationCenter::resetForTesting() { current() = UserNotificationCenter{}; }

void UserNotificationCenter::requestAuthorization(unsigned options, AuthorizationReply reply) {
  requestedOptions_ |= options;
  if (!reply) return;
  bool granted = answer_;
  RunLoop::main().post([reply = std::move(reply), granted] { reply(granted, std::nullopt); });
}

void UserNotificationCenter::add(NotificationRequest request,
                                 std::function<void(std::optional<std::string> error)> completion) {
  auto same = [&](const NotificationRequest& r) { return r.identifier == request.identifier; };
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), same), pending_.end());
  pending_.push_back(std::move(request));
  if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(std::nullopt); });
}

void UserNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const NotificationRequest& r) {
                                  return std::find(identifiers.begin(), identifiers.end(), r.identifier) !=
                                         identifiers.end();
                                }),
                 pending_.end());
}

std::optional<unsigned> UserNotificationCenter::deliver(const std::string& identifier) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const NotificationRequest& r) { return r.identifier == identifier; });
  if (it == pending_.end()) return std::nullopt;
  NotificationRequest request = *it;
  if (!request.repeats) pending_.erase(it);
  auto d = delegate();
  return d ? d->willPresent(*this, request) : 0u;
}

}  // namespace platform::ui
