// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/AuthenticationApi.h"

#include "kit/accounts/SecurityRequest.h"

namespace brenvoldkit {

namespace sr = security_request;

void AuthenticationApi::logout(LogoutCompletion completion) {
  auto finish = [completion](std::shared_ptr<LogoutInfoWrapper> result) {
    if (completion) completion(std::move(result));
  };
  auto components = sr::serverComponents("/vizaz/security/rest/auth/logout");
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish(nullptr);
  auto body = platform::writeJson(platform::Json::object(), {.pretty = true});
  sr::send(sr::makeRequest(*url, "POST"), platform::dataFromString(body.value_or("{}")), sr::Logging::none,
           [finish](std::optional<platform::Data> data) { finish(sr::decodeOptionalRecord<LogoutInfoWrapper>(data)); });
}

std::optional<std::vector<Term>> AuthenticationApi::extractTermsToAccept(const std::optional<platform::Data>& responseData) {
  auto response = platform::decodeJsonText<LoginTermsResponse>(sr::bodyText(responseData).value_or(""),
                                                                {.allowFragments = true});
  if (!response) return std::nullopt;
  return std::move(response.value().terms);
}

}  // namespace brenvoldkit
