// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/GroupApi.h"

#include "kit/accounts/SecurityRequest.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

namespace sr = security_request;

namespace {

std::optional<platform::URL> groupUrl(const std::string& uuid) {
  auto components = sr::serverComponents("/vizaz/security/rest/groups");
  if (!components) return std::nullopt;
  components->setPercentEncodedPath(components->percentEncodedPath() + "/" + platform::percentEncodePathSegment(uuid));
  return components->url();
}

GroupApi::Completion once(GroupApi::Completion completion) {
  return [completion = std::move(completion)](std::shared_ptr<Group> group) {
    if (completion) completion(std::move(group));
  };
}

sr::BodyHandler decodingGroup(GroupApi::Completion finish) {
  return [finish = std::move(finish)](std::optional<platform::Data> data) {
    finish(sr::decodeOptionalRecord<Group>(data));
  };
}

}  // namespace

void GroupApi::get(const std::string& groupUuid, Completion completion) {
  auto finish = once(std::move(completion));
  auto url = groupUrl(groupUuid);
  if (!url) return finish(nullptr);
  sr::send(sr::makeRequest(*url, "GET"), std::nullopt, sr::Logging::requestAndAnswer, decodingGroup(finish));
}

void GroupApi::save(const Group& group, Completion completion) {
  auto finish = once(std::move(completion));
  if (!group.uuid) return finish(nullptr);
  auto url = groupUrl(*group.uuid);
  if (!url) return finish(nullptr);
  auto body = platform::writeJson(platform::encodeJson(group));
  if (!body) return finish(nullptr);
  sr::send(sr::makeRequest(*url, "PUT"), platform::dataFromString(*body), sr::Logging::requestAndAnswer,
           decodingGroup(finish));
}

}  // namespace brenvoldkit
