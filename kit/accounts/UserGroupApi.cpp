// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/UserGroupApi.h"

#include "kit/accounts/SecurityRequest.h"
#include "kit/accounts/StringListContainer.h"
#include "kit/core/BrenvoldApi.h"

namespace brenvoldkit {

namespace sr = security_request;

void UserGroupApi::retrieve(const std::set<std::string>& roleUuids, Completion completion) {
  auto finish = [completion](std::vector<UserGroupInfo> list) {
    if (completion) completion(std::move(list));
  };
  auto components = sr::serverComponents(std::string(BrenvoldApi::kApiPrefix) + "/usergroup");
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish({});
  StringListContainer container{std::vector<std::string>(roleUuids.begin(), roleUuids.end())};
  auto body = platform::writeJson(platform::encodeJson(container));
  if (!body) return finish({});
  sr::send(sr::makeRequest(*url, "POST"), platform::dataFromString(*body), sr::Logging::requestAndAnswer,
           [finish](std::optional<platform::Data> data) {
             auto results = BrenvoldApi::deserializeResponseResults<UserGroupInfo>(sr::bodyText(data));
             finish(results ? std::move(results).value() : std::vector<UserGroupInfo>{});
           });
}

}  // namespace brenvoldkit
