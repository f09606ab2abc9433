// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

/// Whether the general internet connection is reachable. This machine has no such monitor: the
/// answer is a switch (reachable by default) that tests and the input driver set. Thread-safe.
class NetworkReachability {
 public:
  static bool isInternetReachable();
  static void setInternetReachable(bool reachable);
};

}  // namespace platform
