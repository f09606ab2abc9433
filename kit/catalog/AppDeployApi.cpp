// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppDeployApi.h"

#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

// Posts a deployment report under the path of its app version, after checking that report and
// version belong together.
void AppDeployApi::create(const AppDeployment& appDeployment, const AppVersionModelProtocol& appVersion,
                          BrenvoldApi::Completion<AppDeployment> completion) {
  const auto appUuid = appVersion.appUuid();
  const auto versionUuid = appVersion.uuid();
  // Built before the check so that the failure can carry it; a missing app uuid leaves
  // "/apps//versions/...".
  const std::string path = "/apps/" + platform::percentEncodePathSegment(appUuid.value_or("")) + "/versions/" +
                           platform::percentEncodePathSegment(versionUuid.value_or("")) + "/deployments";
  // A new report still has `versionUuid` "", so it must be given the version's uuid first.
  if (!appUuid || !versionUuid || appDeployment.versionUuid != versionUuid) {
    return completion(Result<AppDeployment>::failure(ApiError::invalidEndpoint(path)));
  }
  BrenvoldApi::postToEndpoint<AppDeployment>(appDeployment, path, std::move(completion));
}

}  // namespace brenvoldkit
