// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppAutoDeploymentApi.h"

#include "kit/core/AnswerOutcome.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/core/RequestSender.h"
#include "platform/foundation/URLComponents.h"

namespace brenvoldkit {

// Fetches the deployment rules in one request and folds every outcome into a plain list, through
// `finish` on both the early and the sent path.
void AppAutoDeploymentApi::getAppAutoDeployments(Completion completion) {
  // Calling an empty std::function would throw, so the wrapper checks it and the code below may
  // call `finish` freely.
  auto finish = [completion = std::move(completion)](std::vector<AppAutoDeployment> rules) {
    if (completion) completion(std::move(rules));
  };
  // Read once, so the URL and the request use the same dependencies.
  auto dependencies = RequestDependencies::read();
  // Joined as it stands: a server URL ending in "/" gives "//brenvold".
  auto components =
      dependencies.serverUrl
          ? platform::URLComponents::fromString(*dependencies.serverUrl + BrenvoldApi::kApiPrefix + kEndpoint)
          : std::nullopt;
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish({});
  sendRequest(dependencies, {.url = *url, .bounds = kListAnswer},
              answering(&deserializeResponseResults<AppAutoDeployment>, valueOrEmpty(std::move(finish))));
}

}  // namespace brenvoldkit
