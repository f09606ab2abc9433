// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/UserNotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {
namespace {

// Serials are unique across resets, so a timer of a dropped centre finds nothing to deliver.
std::atomic<unsigned long> nextSerial{1};

}  // namespace

UserNotificationCenter& UserNotificationCenter::current() {
  static UserNotificationCenter center;
  return center;
}

// Assigns a fresh value to the same object, so references from `current()` stay valid while the
// delegate, requests, answer and status return to their defaults.
void UserNotificationCenter::resetForTesting() { current() = UserNotificationCenter{}; }

void UserNotificationCenter::requestAuthorization(unsigned options, AuthorizationReply reply) {
  // Options add up over several calls: asking for 1 and later for 4 leaves 5.
  requestedOptions_ |= options;
  status_ = answer_ ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
  if (!reply) return;
  // The answer is fixed now, so changing it before the run loop gets to the reply does not alter
  // that reply.
  bool granted = answer_;
  RunLoop::main().post([reply = std::move(reply), granted] { reply(granted, std::nullopt); });
}

void UserNotificationCenter::setAuthorizationAnswer(bool granted) {
  answer_ = granted;
  // Before the first request the answer is merely stored, and the status stays undetermined.
  if (status_ != AuthorizationStatus::notDetermined) {
    status_ = granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
  }
}

void UserNotificationCenter::add(NotificationRequest request,
                                 std::function<void(std::optional<std::string> error)> completion) {
  // Removing the old request also removes its serial, so a timer already running for it finds
  // nothing. It also keeps identifiers unique in the list.
  removePendingNotificationRequests({request.identifier});
  const unsigned long serial = nextSerial++;
  // Read before the move below, which may leave `request` empty.
  const auto interval = request.timeInterval;
  pending_.push_back(std::move(request));
  serials_.push_back(serial);
  if (interval) {
    RunLoop::main().postAfter(Seconds(std::max(0.0, *interval)), [serial] { current().deliverSerial(serial); });
  }
  if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(std::nullopt); });
}

void UserNotificationCenter::removeAllPendingNotificationRequests() {
  pending_.clear();
  serials_.clear();
}

// Both lists are erased at the same index, because `deliverSerial` uses a position in one to read
// the other.
void UserNotificationCenter::erasePendingAt(std::size_t index) {
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  serials_.erase(serials_.begin() + static_cast<std::ptrdiff_t>(index));
}

void UserNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
  // Runs from the back so that an erase does not shift the entries still to be checked.
  for (std::size_t i = pending_.size(); i-- > 0;) {
    if (std::find(identifiers.begin(), identifiers.end(), pending_[i].identifier) != identifiers.end())
      erasePendingAt(i);
  }
}

std::optional<unsigned> UserNotificationCenter::deliver(const std::string& identifier) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const NotificationRequest& r) { return r.identifier == identifier; });
  if (it == pending_.end()) return std::nullopt;
  // Copied because the erase below invalidates `it`, while the request is still needed for the
  // record and the delegate.
  NotificationRequest request = *it;
  if (!request.repeats) erasePendingAt(static_cast<std::size_t>(it - pending_.begin()));
  // The user turned notifications off: the system shows nothing.
  if (status_ == AuthorizationStatus::denied) return std::nullopt;
  delivered_.push_back(request);
  auto d = delegate();
  // The request is recorded before the delegate is asked, and without a delegate the result is 0,
  // not nullopt.
  return d ? d->willPresent(*this, request) : 0u;
}

void UserNotificationCenter::deliverSerial(unsigned long serial) {
  const auto at = std::find(serials_.begin(), serials_.end(), serial);
  if (at == serials_.end()) return;
  // A copy: the delivery takes the request out of the list that holds this text.
  const auto identifier = pending_[static_cast<std::size_t>(at - serials_.begin())].identifier;
  deliver(identifier);
}

}  // namespace platform::ui
