// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/UserGroupApi.h"

#include "kit/accounts/SecurityRequest.h"
#include "kit/core/AnswerOutcome.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JsonString.h"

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
  // The body {"values":[...]}, written from the set one uuid at a time: a lesson's students may be
  // many, and a copy of them, their tree and its text would be held at once.
  platform::Data body = platform::dataFromString(R"({"values":[)");
  std::string text;
  for (const auto& uuid : roleUuids) {
    if (body.back() != '[') body.push_back(',');
    text.clear();
    platform::appendJsonString(uuid, text);
    platform::appendBytes(body, text.data(), text.size());
  }
  platform::appendBytes(body, "]}", 2);
  sendRequest(dependencies, {.url = *url, .method = "POST", .upload = std::move(body), .bounds = kListAnswer},
              answering(&deserializeResponseResults<UserGroupInfo>, valueOrEmpty(finish)));
}

}  // namespace brenvoldkit
