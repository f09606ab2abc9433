// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// The newer session's view of the server's edition.
class ServerSettings {
 public:
  /// Whether the licence edition of the current authorization is "Education" or "Free", in any
  /// letter case; false without an authorization, licence information or edition.
  bool isEducation() const;
};

}  // namespace brenvold
