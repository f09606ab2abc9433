// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppAutoDeploymentApi.h"

#include <string_view>

#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/URLComponents.h"

namespace brenvoldkit {

void AppAutoDeploymentApi::getAppAutoDeployments(Completion completion) {
  auto finish = [completion = std::move(completion)](std::vector<AppAutoDeployment> rules) {
    if (completion) completion(std::move(rules));
  };
  auto server = BrenvoldApi::serverUrl();
  // Joined as it stands: a server URL ending in "/" gives "//brenvold".
  auto components = server ? platform::URLComponents::fromString(*server + BrenvoldApi::kApiPrefix + kEndpoint)
                           : std::nullopt;
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish({});

  platform::URLRequest request(*url, platform::URLRequestCachePolicy::useProtocolCachePolicy,
                               BrenvoldApi::kRequestTimeout);
  request.setHttpMethod("GET");
  BrenvoldApi::log(request);
  auto task = registeredDependencies()->urlSession()->dataTask(
      request, [request, finish = std::move(finish)](auto data, auto response, auto error) {
        BrenvoldApi::log(response, data, request, error ? &*error : nullptr);
        if (error || !data || (response && response->statusCode() >= 400)) return finish({});
        std::string_view body(reinterpret_cast<const char*>(data->data()), data->size());
        auto rules = BrenvoldApi::deserializeResponseResults<AppAutoDeployment>(body);
        finish(rules ? std::move(rules).value() : std::vector<AppAutoDeployment>{});
      });
  task->resume();
}

}  // namespace brenvoldkit
