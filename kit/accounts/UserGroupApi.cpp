// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/UserGroupApi.h"

#include "kit/accounts/SecurityRequest.h"
#include "kit/accounts/StringListContainer.h"
#include "kit/core/AnswerOutcome.h"
#include "kit/core/BrenvoldApi.h"

namespace brenvoldkit {

namespace sr = security_request;

void UserGroupApi::retrieve(const std::set<std::string>& roleUuids, Completion completion) {
  auto finish = [completion = std::move(completion)](std::vector<UserGroupInfo> list) {
    if (completion) completion(std::move(list));
  };
  auto dependencies = RequestDependencies::read();
  auto components = sr::serverComponents(dependencies, std::string(BrenvoldApi::kApiPrefix) + "/usergroup");
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish({});
  StringListContainer container{std::vector<std::string>(roleUuids.begin(), roleUuids.end())};
  auto body = platform::writeJson(platform::encodeJson(container));
  if (!body) return finish({});
  sendRequest(dependencies,
              {.url = *url, .method = "POST", .upload = platform::dataFromString(*body), .bounds = kListAnswer},
              answering(&deserializeResponseResults<UserGroupInfo>, valueOrEmpty(finish)));
}

}  // namespace brenvoldkit
