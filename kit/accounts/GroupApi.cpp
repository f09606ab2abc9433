// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/GroupApi.h"

#include <utility>

#include "kit/accounts/SecurityRequest.h"
#include "kit/core/AnswerOutcome.h"
#include "kit/core/RequestSender.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

namespace sr = security_request;

namespace {

// Reads and writes single groups through one URL builder and one sender. Both public methods wrap
// the completion first, so that any later step can report through it, then read the dependencies,
// build the group's URL and hand over to send, which decodes the answer as a Group. The uuid is
// encoded on its own and joined to the path in its encoded form, so a slash inside the uuid cannot
// start a new segment and nothing is encoded twice.
std::optional<platform::URL> groupUrl(const RequestDependencies& dependencies, const std::string& uuid) {
  auto components = sr::serverComponents(dependencies, "/vizaz/security/rest/groups");
  if (!components) return std::nullopt;
  components->setPercentEncodedPath(components->percentEncodedPath() + "/" + platform::percentEncodePathSegment(uuid));
  return components->url();
}

// Guards only against an empty completion. It does not count calls: invoking the result twice runs
// the completion twice.
GroupApi::Completion once(GroupApi::Completion completion) {
  return [completion = std::move(completion)](std::shared_ptr<Group> group) {
    if (completion) completion(std::move(group));
  };
}

void send(const RequestDependencies& dependencies, OutgoingRequest request, GroupApi::Completion finish) {
  sendRequest(dependencies, std::move(request),
              answering(&sr::decodeOptionalRecord<Group>, valueOrEmpty(std::move(finish))));
}

}  // namespace

void GroupApi::get(const std::string& groupUuid, Completion completion) {
  auto finish = once(std::move(completion));
  auto dependencies = RequestDependencies::read();
  auto url = groupUrl(dependencies, groupUuid);
  if (!url) return finish(nullptr);
  send(dependencies, {.url = *url}, finish);
}

void GroupApi::save(const Group& group, Completion completion) {
  auto finish = once(std::move(completion));
  // The uuid is part of the address, so there is nowhere to send the group without it.
  if (!group.uuid) return finish(nullptr);
  auto dependencies = RequestDependencies::read();
  auto url = groupUrl(dependencies, *group.uuid);
  if (!url) return finish(nullptr);
  // The whole record is encoded, not just what the caller changed.
  auto body = platform::writeJson(platform::encodeJson(group));
  // Unlike logout, there is no fallback body here, because an empty object would not stand for
  // this group.
  if (!body) return finish(nullptr);
  send(dependencies, {.url = *url, .method = "PUT", .upload = platform::dataFromString(*body)}, finish);
}

}  // namespace brenvoldkit
