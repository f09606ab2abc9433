// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Shows the status bar's network activity indicator while at least one instance lives. Main
/// thread only.
class NetworkActivityIndicator {
 public:
  NetworkActivityIndicator();
  ~NetworkActivityIndicator();
  NetworkActivityIndicator(const NetworkActivityIndicator&) = delete;
  NetworkActivityIndicator& operator=(const NetworkActivityIndicator&) = delete;

  /// Instances living now.
  static int count();
};

}  // namespace brenvold
