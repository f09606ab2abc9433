// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/CurrentAuthorizationApi.h"

#include "kit/accounts/SecurityRequest.h"

namespace brenvoldkit {

namespace sr = security_request;

void CurrentAuthorizationApi::get(Completion completion) {
  auto finish = [completion](std::shared_ptr<UserInfoWrapper> result) {
    if (completion) completion(std::move(result));
  };
  auto components = sr::serverComponents("/vizaz/system/security/currentAuthorization");
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish(nullptr);
  sr::send(sr::makeRequest(*url, "GET"), std::nullopt, sr::Logging::requestOnly,
           [finish](std::optional<platform::Data> data) { finish(sr::decodeOptionalRecord<UserInfoWrapper>(data)); });
}

}  // namespace brenvoldkit
