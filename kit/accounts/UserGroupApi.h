// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/accounts/UserGroupInfo.h"
#include "kit/core/BrenvoldApi.h"

namespace brenvoldkit {

/// Resolves role uuids into display names and kinds.
class UserGroupApi {
 public:
  using Completion = std::function<void(std::vector<UserGroupInfo>)>;

  /// POSTs {"values": [...]} to server URL + "/brenvold/api/v1/usergroup" (request and answer
  /// logged). `completion`, when given, gets the results of the answer's envelope in its order;
  /// an empty list when nothing could be sent, the transport failed, the status was 400 or more,
  /// or the body is no envelope of these records. It runs at once on the caller's thread when
  /// nothing could be sent, else on the session's queue.
  static void retrieve(const std::set<std::string>& roleUuids, Completion completion = {});
  /// The same request, for a caller that tells a failed lookup from an empty answer: the results,
  /// or the error of the cases above.
  static void retrieveResults(const std::set<std::string>& roleUuids,
                              BrenvoldApi::Completion<std::vector<UserGroupInfo>> completion);
};

}  // namespace brenvoldkit
