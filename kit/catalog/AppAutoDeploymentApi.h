// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <vector>

#include "kit/catalog/AppAutoDeployment.h"

namespace brenvoldkit {

/// The server's automatic-deployment rules. Answers with a plain list: every failure, a missing
/// server URL and an error status included, gives an empty list.
class AppAutoDeploymentApi {
 public:
  using Completion = std::function<void(std::vector<AppAutoDeployment>)>;

  static constexpr const char* kEndpoint = "/appAutoDeployments";

  AppAutoDeploymentApi() = delete;

  /// GET "/appAutoDeployments". The completion may be empty: the request is still sent and logged.
  /// It is called exactly once, on the URL session's queue, or at once on the caller's thread when
  /// nothing could be sent.
  static void getAppAutoDeployments(Completion completion);
};

}  // namespace brenvoldkit
