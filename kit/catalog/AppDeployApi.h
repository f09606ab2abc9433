// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "kit/catalog/AppDeployment.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/devices/AppVersionModelProtocol.h"

namespace brenvoldkit {

/// Asks the server to deploy an app version to this device.
class AppDeployApi {
 public:
  AppDeployApi() = delete;

  /// POST of the report to "/apps/" + app uuid + "/versions/" + version uuid + "/deployments"
  /// (each uuid one path segment); the server's deployment, or a failure. A version without app
  /// uuid or uuid, or a report whose `versionUuid` is not the version's uuid, sends nothing and
  /// completes at once with `invalidEndpoint` carrying the path (as far as it can be built).
  /// Completes exactly once: at once on the caller's thread when nothing is sent, otherwise on the
  /// URL session's queue.
  static void create(const AppDeployment& appDeployment, const AppVersionModelProtocol& appVersion,
                     BrenvoldApi::Completion<AppDeployment> completion);
};

}  // namespace brenvoldkit
