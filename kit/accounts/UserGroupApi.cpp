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
  retrieveResults(roleUuids, valueOrEmpty([completion = std::move(completion)](std::vector<UserGroupInfo> list) {
                    if (completion) completion(std::move(list));
                  }));
}

void UserGroupApi::retrieveResults(const std::set<std::string>& roleUuids,
                                   BrenvoldApi::Completion<std::vector<UserGroupInfo>> completion) {
  auto dependencies = RequestDependencies::read();
  const auto path = std::string(BrenvoldApi::kApiPrefix) + "/usergroup";
  auto components = sr::serverComponents(dependencies, path);
  auto url = components ? components->url() : std::nullopt;
  if (!url) return completion(Result<std::vector<UserGroupInfo>>::failure(ApiError::invalidEndpoint(path)));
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
              answering(&deserializeResponseResults<UserGroupInfo>, std::move(completion)));
}

}  // namespace brenvoldkit
