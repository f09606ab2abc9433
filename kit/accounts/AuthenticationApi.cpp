// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/AuthenticationApi.h"

#include "kit/accounts/SecurityRequest.h"
#include "kit/core/AnswerOutcome.h"
#include "kit/core/RequestSender.h"

namespace brenvoldkit {

namespace sr = security_request;

// Posts the logout request and picks the terms out of a login answer. Logout reads the
// dependencies once and uses that same reading to build the URL and to send, so both steps work
// with the same server settings. The finish wrapper lets the early return and the sender report
// alike, with or without a completion from the caller.
void AuthenticationApi::logout(LogoutCompletion completion) {
  auto finish = [completion = std::move(completion)](std::shared_ptr<LogoutInfoWrapper> result) {
    if (completion) completion(std::move(result));
  };
  auto dependencies = RequestDependencies::read();
  auto components = sr::serverComponents(dependencies, "/vizaz/security/rest/auth/logout");
  auto url = components ? components->url() : std::nullopt;
  if (!url) return finish(nullptr);
  auto body = platform::writeJson(platform::Json::object(), {.pretty = true});
  // A failed write falls back to the literal {}, so the POST carries an empty object either way.
  sendRequest(dependencies,
              {.url = *url,
               .method = "POST",
               .upload = platform::dataFromString(body.value_or("{}")),
               .logging = RequestLogging::none},
              answering(&sr::decodeOptionalRecord<LogoutInfoWrapper>, valueOrEmpty(finish)));
}

std::optional<std::vector<Term>> AuthenticationApi::extractTermsToAccept(
    const std::optional<platform::Data>& responseData) {
  // An absent body becomes empty text, which is not a JSON document, so it takes the same failure
  // path as a malformed one.
  auto response =
      platform::decodeJsonText<LoginTermsResponse>(bodyOf(responseData).value_or(""), {.allowFragments = true});
  if (!response) return std::nullopt;
  // The message is needed for the decoding to succeed, but it is dropped here.
  return std::move(response.value().terms);
}

}  // namespace brenvoldkit
