// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/NetworkReachability.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> internetReachable{true};
}  // namespace

bool NetworkReachability::isInternetReachable() { return internetReachable.load(); }

void NetworkReachability::setInternetReachable(bool reachable) { internetReachable.store(reachable); }

}  // namespace platform
