// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/accounts/Group.h"

namespace brenvoldkit {

/// Reads and writes one group at server URL + "/vizaz/security/rest/groups/" + uuid (the uuid is
/// encoded as one path segment). Requests and answers are logged.
///
/// The completion, when given, gets the group the server answers with, or nullptr when nothing
/// could be sent, the transport failed, the status was 400 or more, or the body does not decode.
/// It runs at once on the caller's thread when nothing could be sent, else on the session's queue.
class GroupApi {
 public:
  using Completion = std::function<void(std::shared_ptr<Group>)>;

  static void get(const std::string& groupUuid, Completion completion = {});
  /// PUTs the whole group to its own URL; a group without uuid sends nothing.
  static void save(const Group& group, Completion completion = {});
};

}  // namespace brenvoldkit
